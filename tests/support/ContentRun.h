#pragma once
// Runs a scene of the game's own content as designers run it (`vrshooter sim --scene NAME`),
// with fresh stored settings, and hands back the dump (docs/dump-format.md).
//
//     ContentRun run;
//     const Json dump = run.Run("Arena", 7200, /*autoplay*/ true);
//     EXPECT_EQ(dump["scene"], "Arena");

#include <filesystem>
#include <string>
#include <vector>

// The dump is handed back whole: callers read it.
#include <nlohmann/json.hpp>

#include "platform/scene/Registry.h"

namespace vr::test {

class ContentRun {
public:
    ContentRun();
    ~ContentRun();

    // Runs `scene` (empty: the first of the build list) for up to `frames` frames of 1/60 s, with
    // the test player or with nobody at the controls, stopping early when `untilScene` loads, with
    // the sim script `script` (docs/sim-script.md) when it is not empty. The stored settings are
    // kept from one run to the next, as a player's are between starts of the game.
    Json Run(const std::string& scene, long long frames, bool autoplay, const std::string& untilScene = "",
             const std::string& script = "");

private:
    std::filesystem::path dir_;
};

// Every log line of `dump` that reports an error escaping a hook, joined for a failure message.
std::string HookErrors(const Json& dump);
// HookErrors, and the scene loads that named a scene the game does not have.
std::string Problems(const Json& dump);

// Reading a dump: the names of the scenes in the order they ran; the object at `path` of the
// final scene and its first component of `type` (null when there is none); the text of the 3D
// text at `path` ("(no text at PATH)" when there is none).
std::vector<std::string> SceneNames(const Json& dump);
const Json* DumpObject(const Json& dump, const std::string& path);
const Json* DumpComponent(const Json& dump, const std::string& path, const std::string& type);
const Json* DumpFields(const Json& dump, const std::string& path, const std::string& type);
std::string DumpText(const Json& dump, const std::string& path);

}  // namespace vr::test
