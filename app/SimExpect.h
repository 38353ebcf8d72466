#pragma once
// What a sim script's `expect` lines assert about the running game (docs/sim-script.md):
//
//     expect scene Win                          the running scene
//     expect count tag goal 0                   objects with a tag (or `count name NAME`): == N,
//     expect count tag goal <= 2                or with an operator (==, !=, <, <=, >, >=)
//     expect Zombie1 dead                       an object's state: alive or dead
//     expect Player PlayerController alive      one component's state
//     expect Player PlayerController health > 50
//     expect Zombie1 Zombie hp == 100 within 0.5
//                                               a field or live value compared with a JSON value,
//                                               numbers (and lists of numbers) within a tolerance
//
// Dead: the object is gone, being destroyed, or the health of the component (any of its
// components with a live "health") is 0. Alive: the object is there, not being destroyed, and
// that health (when there is one) is above 0.

#include <string>

#include <nlohmann/json.hpp>

namespace vr {

class Engine;

struct Expectation {
    enum class Kind { Scene, Count, State, Value } kind = Kind::Scene;
    std::string object;     // Scene: the scene name; Count: the tag or name; else the object
    std::string component;  // Count: "tag" or "name"; State and Value: the component (may be empty)
    std::string field;      // Value: a field or live value
    std::string op = "==";  // Count and Value
    nlohmann::json value;   // Count: the number; Value: what the field is compared with
    double tolerance = 0;   // Value: numbers within this much are equal
    bool alive = true;      // State
};

// Reads the words after `expect`; false with the reason in `error`.
bool ParseExpectation(const std::string& text, Expectation& out, std::string& error);

// "" when `e` holds in `engine`'s running scene, else what was found ("Player
// PlayerController health is 40, expected > 50").
std::string CheckExpectation(Engine& engine, const Expectation& e);

}  // namespace vr
