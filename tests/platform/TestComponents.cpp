/*
 * Binds the test components to the engine's registry and scheduler. Each Describe gives a
 * TypeBuilder the names under which scene JSON sets a field and Invoke finds an operation, and
 * RegisterTestComponents must run before a scene naming these types is loaded. The routine and the
 * scripted Update leave their results as log lines, which tests then compare.
 */
#include "tests/platform/TestComponents.h"

#include "platform/physics/Physics.h"

namespace vr::test {

// StartRoutine runs this at once up to the first co_await, so RoutineBegin is logged inside that
// call; the later notes mark each resumption.
Routine Recorder::Steps() {
    Note("RoutineBegin");
    co_await NextFrame();
    Note("RoutineNextFrame");
    co_await WaitSeconds(1.0f);
    Note("RoutineAfterSecond");
}

void Recorder::Describe(TypeBuilder<Recorder>& t) {
    t.Field("calls", &Recorder::calls);
    t.Op("Ping", &Recorder::Ping);
}

void Everything::Describe(TypeBuilder<Everything>& t) {
    // Names map to values, not positions: Chase is 5, so Flee is 6.
    t.Enum<Mode>("Mode", {{"Idle", Mode::Idle}, {"Chase", Mode::Chase}, {"Flee", Mode::Flee}});
    t.Field("flag", &Everything::flag);
    t.Field("count", &Everything::count);
    t.Field("speed", &Everything::speed);
    t.Field("label", &Everything::label);
    t.Field("offset", &Everything::offset);
    t.Field("tint", &Everything::tint);
    t.Field("mode", &Everything::mode);
    t.Field("weights", &Everything::weights);
    t.Field("target", &Everything::target);
    t.Field("recorder", &Everything::recorder);
    t.Field("points", &Everything::points);
    t.Field("onFire", &Everything::onFire);
    t.Op("SetInt", &Everything::SetInt);
    t.Op("SetFloat", &Everything::SetFloat);
    t.Op("SetBool", &Everything::SetBool);
    t.Op("SetString", &Everything::SetString);
    t.Op("SetObject", &Everything::SetObject);
    t.Op("Tick", &Everything::Tick);
    t.Op("Fire", &Everything::Fire);
}

void Spawner::Describe(TypeBuilder<Spawner>& t) {
    t.Field("prefab", &Spawner::prefab);
    t.Field("atFrame", &Spawner::atFrame);
}

void Doer::Describe(TypeBuilder<Doer>& t) {
    t.Field("target", &Doer::target);
    t.Field("action", &Doer::action);
    t.Field("sceneName", &Doer::sceneName);
    t.Field("atFrame", &Doer::atFrame);
}

void Doer::Update() {
    // The old value is compared, so atFrame 0 acts in the first Update and atFrame 2 in the third;
    // counting on afterwards keeps the action from repeating.
    if (frame++ != atFrame) return;
    if (action == "loadNow") {
        // Returns before the target is dereferenced, so this action needs none.
        engine().LoadSceneNow(sceneName);
        return;
    }
    // Destroy takes effect at the end of the frame, so this reference still serves the lines after
    // it.
    GameObject& victim = *target;
    auto look = [&](const char* when) {
        RaycastHit hit;
        const bool any = Raycast(scene(), gameObject().position(), gameObject().forward(), hit, 20);
        engine().log.Write(std::string("ray ") + when + ": " + (any ? hit.gameObject->name : "nothing"));
    };
    if (action == "destroyThenLook") look("before");
    if (action == "destroy" || action == "destroyBoth" || action == "destroyThenLook") scene().Destroy(&victim);
    if (action == "destroyRecorder" || action == "destroyBoth") scene().Destroy(victim.GetComponent<Recorder>());
    if (action == "destroyThenLook") {
        look("after");
        engine().log.Write("overlap: " + std::to_string(OverlapSphere(scene(), victim.position(), 1).size()));
    }
}

void RegisterTestComponents() {
    Registry& r = Registry::Global();
    r.Add<Recorder>();
    r.Add<Everything>();
    r.Add<Spawner>();
    r.Add<Doer>();
}

}  // namespace vr::test
