#pragma once
// An animation controller (asset kind "animator", JSON under assets/animators/, format in
// docs/scene-format.md): int and bool parameters with defaults, states that each play keyframed
// transform tracks (local position and rotation of the animated object or of a child by path),
// and transitions chosen by parameter conditions.
//
//     {"parameters": {"Stage": {"type": "int", "default": 0}, "Shot": {"type": "bool"}},
//      "defaultState": "Idle",
//      "states": {
//        "Idle": {"loop": true, "tracks": [...]},
//        "Run":  {"loop": true, "tracks": [{"path": "Legs", "rotation": [[0, 0,0,0], [0.5, 30,0,0], [1, 0,0,0]]}]}},
//      "transitions": [{"from": "Any", "to": "Run", "when": [{"param": "Stage", "equals": 1}]}]}
//
// Each frame the first transition (in file order) whose `from` is the current state (or "Any")
// and whose conditions all hold moves the animator to its `to` state, starting it at time 0; a
// transition from "Any" never re-enters the state already playing.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Assets.h"

namespace vr {

// A parameter name looked up once, for the animators that set it every frame: the name becomes
// a number the first time it is seen, and an animator then finds it by that number, with no
// string compare. Make one per name and keep it (a constant of the component's file):
//
//     const AnimatorParameter kStage("Stage");
//     ...  anim->SetInteger(kStage, 2);
class AnimatorParameter {
public:
    explicit AnimatorParameter(std::string_view name);
    int id() const { return id_; }
    const std::string& name() const;

private:
    int id_;
};

class AnimatorController {
public:
    enum class ParamType { Int, Bool };
    struct Parameter {
        std::string name;
        ParamType type = ParamType::Int;
        int defaultValue = 0;  // bools: 0 or 1
        int id = -1;           // AnimatorParameter(name).id()
    };
    // A keyframe: a time in seconds from the state's start and a value.
    struct PositionKey { float time; Vec3 value; };
    struct RotationKey {
        float time;
        Quat value;
        // The way on to the next key, worked out once (PrepareRotationKeys) with slerp's own
        // steps, so that a sample costs two sines and is bit for bit what slerp gives: the next
        // value on the short way round, the angle between the two and its sine, and whether
        // they are so near that slerp mixes them linearly.
        Quat towardNext{1, 0, 0, 0};
        float angle = 0;
        float sinAngle = 0;
        bool straight = true;
    };
    // One animated object: `path` below the animator's object ("" is that object itself).
    struct Track {
        std::string path;
        std::vector<PositionKey> position;  // local position, linear between keys
        std::vector<RotationKey> rotation;  // local rotation (Euler degrees in the file), slerped
    };
    struct State {
        std::string name;
        bool loop = false;       // once: holds the last pose at the end
        float length = 0;        // seconds: the last key's time unless the file says otherwise
        float speed = 1;
        std::vector<Track> tracks;
        // The time into the state that its pose shows `stateTime` seconds after it started.
        float PoseTime(float stateTime) const;
    };
    // WasSetTo: the parameter holds the value, or was set to it at some moment since the last
    // frame (a value set and changed again within one frame still counts).
    enum class Test { Equals, NotEqual, Greater, Less, WasSetTo };
    struct Condition {
        int parameter = 0;        // index into parameters
        Test test = Test::Equals;
        int value = 0;            // bools: 0 or 1
    };
    struct Transition {
        int from = -1;            // state index, -1 for "Any"
        int to = 0;
        std::vector<Condition> conditions;
    };

    std::string name;
    std::vector<Parameter> parameters;
    std::vector<State> states;
    std::vector<Transition> transitions;
    int defaultState = 0;

    int FindState(std::string_view state) const;      // -1 when absent
    int FindParameter(std::string_view param) const;  // -1 when absent

    // Reads a controller's JSON; null with the reason (and the JSON place) in `error`.
    static std::shared_ptr<AnimatorController> FromJson(const Json& j, std::string name, std::string& error);
};

template <>
struct AssetTraits<AnimatorController> {
    static constexpr const char* kind = "animator";
    static std::shared_ptr<AnimatorController> Load(Assets& assets, const std::filesystem::path& file, std::string& error);
};

// The pose of `track` at `time` seconds (clamped to its keys). False for a channel with no keys.
// Rotation keys must have been prepared (the controller reader does it).
bool SampleTrackPosition(const AnimatorController::Track& track, float time, Vec3& out);
bool SampleTrackRotation(const AnimatorController::Track& track, float time, Quat& out);
// Works out each rotation key's way on to the next (after the keys were set or changed).
void PrepareRotationKeys(std::vector<AnimatorController::RotationKey>& keys);

}  // namespace vr
