#pragma once
// A test engine: in-memory settings, a scratch content folder, log captured and kept off stderr.
// Scenes and templates are written inline as JSON and loaded like content.
//
//     TestEngine t;
//     t.WriteTemplate("templates/Box.json", R"({"object": {"name": "Box"}})");
//     ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "A"}]})"));
//     t.Run(60);                 // 60 frames of 1/60 s
//     GameObject* a = t.Find("A");

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/scene/Engine.h"

namespace vr::test {

class TestEngine {
public:
    // `prepare` may write files into the content folder before the engine starts.
    explicit TestEngine(uint64_t seed = 1, bool settingsInMemory = true);
    ~TestEngine();

    Engine& engine() { return *engine_; }
    Engine* operator->() { return engine_.get(); }
    Scene& scene() { return engine_->scene(); }
    Log& log() { return engine_->log; }
    const std::filesystem::path& assetsDir() const { return assets_; }
    const std::filesystem::path& dataDir() const { return data_; }

    // Writes a file (template, scene, build list...) under the scratch content folder.
    void WriteAsset(std::string_view relativePath, std::string_view text);
    void WriteTemplate(std::string_view relativePath, std::string_view json) { WriteAsset(relativePath, json); }
    // Loads a scene given as JSON text under the name `name` ("Test" by default). False when
    // the loader refused it (the problems are in the log).
    bool LoadScene(std::string_view json, std::string_view name = "Test");
    // Adds a scene to the loadable scenes under `name` without loading it.
    void AddScene(std::string_view name, std::string_view json);

    // Runs `frames` frames of `dt` seconds each.
    void Run(int frames, float dt = 1.0f / 60.0f);
    // Runs frames of `dt` until `seconds` of game time have passed.
    void RunSeconds(double seconds, float dt = 1.0f / 60.0f);

    GameObject* Find(std::string_view nameOrPath) { return engine_->scene().FindIncludingInactive(nameOrPath); }
    template <typename T>
    T* Get(std::string_view nameOrPath) {
        GameObject* o = Find(nameOrPath);
        return o ? o->GetComponent<T>() : nullptr;
    }

    // Restarts the engine on the same content and data folders (settings survive).
    void Restart(bool settingsInMemory = false);
    // Restarts it with engine options changed by `adjust` (kept for later restarts too).
    void Restart(bool settingsInMemory, std::function<void(EngineOptions&)> adjust);

private:
    void Start(bool settingsInMemory);
    std::filesystem::path root_, assets_, data_;
    uint64_t seed_;
    std::function<void(EngineOptions&)> adjust_;
    std::unique_ptr<Engine> engine_;
};

}  // namespace vr::test
