#pragma once
// Small scenes for the interaction and mission tests: a head camera with its gaze marker, the
// gaze hand, the touch hand "Ray", the console, and items (keys, locks, bombs) on layer 11.

#include <string>

#include <fmt/format.h>

#include "platform/scene/GameObject.h"
#include "tests/support/TestEngine.h"

namespace vr::test {

// The head camera at eye height over the origin, looking along +Z, with its gaze marker.
inline std::string GazeHead() {
    return R"({"name": "Head", "tag": "MainCamera", "position": [0, 1.7, 0], "components": [{"type": "GazeReticle"}]})";
}

// The gaze hand on "Hands" (dwell `dwell` seconds, the head camera at `camera`) and the console
// "Console".
inline std::string GazeHand(float dwell = 1, const std::string& camera = "Head") {
    return fmt::format(R"({{"name": "Hands", "components": [
        {{"type": "AudioSource", "fields": {{"playOnAwake": false}}}},
        {{"type": "PlayerInteraction", "fields": {{"camera": "{}", "targetTimeShot": {}}}}}]}},
        {{"name": "Console", "components": [{{"type": "TextMesh"}}, {{"type": "VrConsole"}}]}})",
                       camera, dwell);
}

// The touch hand: the object "Ray" with a 0.4 m trigger box at `position`.
inline std::string TouchHand(const std::string& position = "[0, 1.7, 0.5]") {
    return fmt::format(R"({{"name": "Ray", "position": {}, "components": [
        {{"type": "BoxCollider", "fields": {{"isTrigger": true, "size": [0.4, 0.4, 0.4]}}}},
        {{"type": "AudioSource", "fields": {{"playOnAwake": false}}}}, {{"type": "HandManager"}}]}})",
                       position);
}

// A 0.3 m item box on layer 11 with `tag` and extra components.
inline std::string Item(const std::string& name, const std::string& tag, const std::string& position,
                        const std::string& components = "") {
    return fmt::format(R"({{"name": "{}", "tag": "{}", "layer": 11, "position": {}, "components": [
        {{"type": "BoxCollider", "fields": {{"size": [0.3, 0.3, 0.3]}}}}{}{}]}})",
                       name, tag, position, components.empty() ? "" : ", ", components);
}

inline std::string KeyItem(const std::string& name, const std::string& code, const std::string& position,
                           const std::string& events = "[]") {
    return Item(name, "KeyObject", position,
                fmt::format(R"({{"type": "Key", "fields": {{"key": "{}", "events": {}}}}})", code, events));
}

inline std::string LockItem(const std::string& name, const std::string& needKey, const std::string& position,
                            const std::string& events = "[]") {
    return Item(name, "Loker", position,
                fmt::format(R"({{"type": "MeshRenderer"}}, {{"type": "Loker", "fields": {{"needKey": "{}", "events": {}}}}})",
                            needKey, events));
}

inline std::string BombItem(const std::string& name, const std::string& position, const std::string& fields = "{}") {
    return Item(name, "Bomb", position,
                fmt::format(R"({{"type": "MeshRenderer"}}, {{"type": "AudioSource", "fields": {{"playOnAwake": false}}}},
                               {{"type": "Bomb", "fields": {}}})",
                            fields));
}

// Turns the head camera to the middle of `name`, or to the sky.
inline void LookAt(TestEngine& t, const char* name) { t.Find("Head")->LookAt(t.Find(name)->position()); }
inline void LookAtSky(TestEngine& t) { t.Find("Head")->SetRotation(EulerDegrees(-80, 0, 0)); }

}  // namespace vr::test
