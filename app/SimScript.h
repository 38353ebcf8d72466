#pragma once
// The sim script: what a scripted player does, line by line (format: docs/sim-script.md).
//
//     frame 0   head 30 -10
//     time 2.5  look Zombie1
//     time 3    call Spawner1 Spawner StartSpawn
//     frame 90  release Escape

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/MenuPlayer.h"
#include "app/SimExpect.h"
#include "platform/scene/Engine.h"

namespace vr {

struct SimCommand {
    // End: after the last frame of the run (expect lines).
    enum class When { Frame, Time, End } when = When::Frame;
    long long frame = 0;
    double time = 0;
    std::string verb;               // head, look, track, press, release, call, set, load, quit, choose,
                                    // setting, expect
    std::vector<std::string> args;  // the words after the verb; for "set", the last is raw JSON;
                                    // for "choose", one menu choice each ("difficulty 0.3");
                                    // for "expect", the parsed expectation is in `expectation`
    Expectation expectation;
    int line = 0;
};

class SimScript {
public:
    // Parses `text`; false with `error` ("file:line: reason") on the first bad line.
    bool Parse(const std::string& text, const std::string& fileName, std::string& error);
    // Reads and parses a script file of at most kMaxFileBytes.
    bool Load(const std::filesystem::path& file, std::string& error);
    static constexpr size_t kMaxFileBytes = 16u << 20;

    // Hooks the script into the engine's input moment. The engine must outlive the script's use.
    void Attach(Engine& engine);
    // Runs the commands due at this frame (`frameIndex` counts frames since the run began).
    void RunDue(Engine& engine, long long frameIndex);

    // Runs the `end` lines, then counts every expect line that never ran as failed.
    void Finish(Engine& engine);
    // One line per failed expectation: "FILE:LINE: expect ...: what was found".
    const std::vector<std::string>& failures() const { return failures_; }

    const std::vector<SimCommand>& commands() const { return commands_; }
    // The menu choices of "choose" lines still to be pressed.
    const MenuPlayer& menu() const { return menu_; }

private:
    void Execute(Engine& engine, const SimCommand& c);
    std::vector<SimCommand> commands_;
    std::vector<bool> done_;
    std::string file_;
    std::string tracking_;  // the object the head keeps facing, empty when none
    MenuPlayer menu_;       // presses the buttons of "choose" lines
    long long frameIndex_ = 0;
    std::vector<std::string> failures_;
};

// A stored setting given as text ("Difficulty=2.0", or a script's `setting` words): a whole
// number is an int, a number with a point or exponent a float, anything else a string; `type`
// ("int", "float", "string", or empty to guess) says it outright. False with `error`.
bool ApplySetting(Settings& settings, const std::string& key, const std::string& type, const std::string& value,
                  std::string& error);

// The head camera: the object tagged "MainCamera", or null.
GameObject* HeadCamera(Scene& scene);

}  // namespace vr
