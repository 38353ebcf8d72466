#pragma once
// Small scenes and content for the combat core tests: a player with its blood overlay, a gun on
// a head camera, a short shot sound.

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "tests/support/TestEngine.h"

namespace vr::test {

// A player with `hp` designer health and its blood overlay, optionally placed at `position`.
inline std::string PlayerObject(float hp = 100, const std::string& position = "[0, 0, 0]") {
    return fmt::format(R"({{"name": "Player", "tag": "Player", "layer": 11, "position": {},
        "components": [
          {{"type": "CapsuleCollider", "fields": {{"radius": 0.4, "height": 2, "center": [0, 1, 0]}}}},
          {{"type": "PlayerController", "fields": {{"hp": {}, "cameraCanvasBloodHP": "Player/Blood"}}}}],
        "children": [{{"name": "Blood", "components": [{{"type": "MeshRenderer", "fields": {{"mesh": "Quad"}}}}]}}]}})",
                       position, hp);
}

// The head camera at eye height over the origin, and a gun with a muzzle effect (a particle
// effect and a light, off) and a shot sound of `sound`.
inline std::string HeadAndGun(float shotDamage = 10, const std::string& sound = "null") {
    return fmt::format(R"({{"name": "Head", "tag": "MainCamera", "position": [0, 1.7, 0]}},
        {{"name": "Gun", "components": [
           {{"type": "AudioSource", "fields": {{"playOnAwake": false}}}},
           {{"type": "Weapon", "fields": {{"shotDamage": {}, "psShot": "Gun/Muzzle", "audioShot": {}}}}}],
         "children": [{{"name": "Muzzle", "components": [
           {{"type": "ParticleSystem", "fields": {{"playOnAwake": false}}}},
           {{"type": "Light", "enabled": false}}]}}]}})",
                       shotDamage, sound);
}

// A ground enemy of `type` with the parts its start and death need (no ragdoll, no mesh to
// walk on), standing at `position`.
inline std::string Enemy(const std::string& name, const std::string& type, float hp, const std::string& position) {
    return fmt::format(R"({{"name": "{}", "tag": "goal", "layer": 11, "position": {}, "components": [
        {{"type": "BoxCollider", "fields": {{"size": [0.8, 2, 0.8], "center": [0, 1, 0]}}}},
        {{"type": "Animator"}}, {{"type": "AudioSource", "fields": {{"playOnAwake": false}}}},
        {{"type": "NavMeshAgent"}}, {{"type": "NavMeshObstacle"}}, {{"type": "{}", "fields": {{"hp": {}, "psBlood": "{}/Blood"}}}}],
        "children": [{{"name": "Blood", "components": [{{"type": "ParticleSystem", "fields": {{"playOnAwake": false}}}}]}}]}})",
                       name, position, type, hp, name);
}

// Writes a silent 16-bit mono WAV of `seconds` at 22050 Hz under the test content.
inline void WriteSilentWav(TestEngine& t, const std::string& path, float seconds) {
    const uint32_t samples = static_cast<uint32_t>(seconds * 22050);
    const uint32_t bytes = samples * 2;
    std::string wav = "RIFF";
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto put16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    put32(36 + bytes);
    wav += "WAVEfmt ";
    put32(16);
    put16(1);          // PCM
    put16(1);          // mono
    put32(22050);      // sample rate
    put32(22050 * 2);  // byte rate
    put16(2);          // block align
    put16(16);         // bits per sample
    wav += "data";
    put32(bytes);
    wav.append(bytes, '\0');
    t.WriteAsset(path, wav);
}

}  // namespace vr::test
