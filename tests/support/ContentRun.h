#pragma once
// Runs a scene of the game's own content as designers run it (`vrshooter sim --scene NAME`),
// with fresh stored settings, and hands back the dump (docs/dump-format.md).
//
//     ContentRun run;
//     const Json dump = run.Run("Arena", 7200, /*autoplay*/ true);
//     EXPECT_EQ(dump["scene"], "Arena");

#include <filesystem>
#include <string>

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

}  // namespace vr::test
