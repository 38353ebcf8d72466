#pragma once
// Small components that exercise the engine in the platform tests.

#include <string>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/scene/SceneEvent.h"

namespace vr::test {

// Writes "<object>.<hook>" to the log for each hook it gets.
class Recorder : public Component {
    VR_COMPONENT(Recorder)
    int calls = 0;
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void OnGUI() override { Note("OnGUI"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnTriggerEnter(Collider&) override { Note("OnTriggerEnter"); }
    void OnTriggerStay(Collider&) override { Note("OnTriggerStay"); }
    void OnTriggerExit(Collider&) override { Note("OnTriggerExit"); }
    void Ping() { Note("Ping"); }
    Routine Steps();
    void Note(const char* hook) {
        ++calls;
        engine().log.Write(gameObject().name + "." + hook);
    }
};

// Every kind of designer field, and operations of every argument kind.
class Everything : public Component {
    VR_COMPONENT(Everything)
    enum class Mode { Idle, Chase = 5, Flee };
    bool flag = false;
    int count = 3;
    float speed = 1.5f;
    std::string label = "none";
    Vec3 offset{0, 1, 0};
    Color tint{1, 1, 1, 1};
    Mode mode = Mode::Idle;
    std::vector<float> weights;
    Ref<GameObject> target;
    Ref<Recorder> recorder;
    std::vector<Ref<GameObject>> points;
    SceneEvent onFire;

    int lastInt = 0;
    float lastFloat = 0;
    bool lastBool = false;
    std::string lastString;
    Ref<GameObject> lastObject;
    int ticks = 0;
    std::vector<double> tickTimes;

    void SetInt(int v) { lastInt = v; }
    void SetFloat(float v) { lastFloat = v; }
    void SetBool(bool v) { lastBool = v; }
    void SetString(const std::string& v) { lastString = v; }
    void SetObject(GameObject* v) { lastObject = v; }
    void Tick() {
        ++ticks;
        tickTimes.push_back(engine().time.time);
    }
    void Fire() { onFire.Fire(); }
    void Update() override {
        // Reads through its reference every frame, as game code does.
        if (flag) engine().log.Write("target is " + target->name);
    }
};

// Copies its template into the scene in a chosen frame.
class Spawner : public Component {
    VR_COMPONENT(Spawner)
    Ref<GameObject> prefab;
    int atFrame = 1;
    int frame = 0;
    void Update() override {
        if (frame++ == atFrame) scene().Instantiate(*prefab, gameObject().position() + Vec3(1, 0, 0), Quat(1, 0, 0, 0));
    }
};

// In its Update of frame `atFrame` (0: its first) does `action` to `target`, for the cases of
// what may happen inside a hook:
//   "destroy"          destroys the target
//   "destroyRecorder"  destroys the target's Recorder component only
//   "destroyBoth"      destroys the target, then its Recorder component
//   "destroyThenLook"  destroys the target, then logs what a ray along its own forward axis and
//                      an overlap at the target's place find ("ray: Box", "overlap: 0")
//   "loadNow"          Engine::LoadSceneNow(sceneName)
class Doer : public Component {
    VR_COMPONENT(Doer)
    Ref<GameObject> target;
    std::string action;
    std::string sceneName;
    int atFrame = 0;
    int frame = 0;
    void Update() override;
};

void RegisterTestComponents();

}  // namespace vr::test
