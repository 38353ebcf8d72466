/*
 * Turns a controller's JSON into states, parameters and transitions that refer to each other by
 * index, and works out where a track stands at a given moment. Loading checks the data section by
 * section and stops at the first problem, so a caller gets either a complete controller or null
 * with a reason. For playback, PoseTime maps the seconds since a state's start to a time on its
 * keys, and the two track samplers take that time through one shared key search. Rotation keys
 * must be prepared before they are sampled, which the reader does as it loads them.
 */
#include "platform/animation/AnimatorController.h"

#include <unordered_map>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "platform/scene/SceneLoader.h"

namespace vr {

// The match is exact and the first one wins. Transitions and defaultState store the index it
// gives, so reordering `states` later would make them point at the wrong state.
int AnimatorController::FindState(std::string_view state) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == state) return static_cast<int>(i);
    return -1;
}

namespace {
// Every parameter name seen, by number (the game thread's alone, like everything here).
struct ParameterNames {
    // A name's number is its index here. Names are added but not removed, so a number stays good
    // for as long as the program runs.
    std::vector<std::string> names;
    std::unordered_map<std::string, int> ids;
};
// The table is created on the first call, so an AnimatorParameter constant in any file can
// register its name during static initialisation, whatever order the files are initialised in.
ParameterNames& Names() {
    static ParameterNames names;
    return names;
}
}  // namespace

AnimatorParameter::AnimatorParameter(std::string_view name) {
    ParameterNames& n = Names();
    // The size before the insert is the next free index: with two names known, a new one gets 2
    // and is then stored at names[2]. For a known name try_emplace keeps the old number, so equal
    // names share one id.
    auto [it, added] = n.ids.try_emplace(std::string(name), static_cast<int>(n.names.size()));
    if (added) n.names.emplace_back(name);
    id_ = it->second;
}

// The reference points into a vector that may move when a new name is registered, so copy the
// string if it has to outlast that.
const std::string& AnimatorParameter::name() const { return Names().names[static_cast<size_t>(id_)]; }

int AnimatorController::FindParameter(std::string_view param) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == param) return static_cast<int>(i);
    return -1;
}

namespace {

struct Reader {
    std::string error;
    // Keeps the first problem and ignores later ones. It returns false so that a check can report
    // and leave in one statement.
    bool Fail(const std::string& where, const std::string& why) {
        if (error.empty()) error = where + ": " + why;
        return false;
    }
    bool Number(const Json& j, float& out, const std::string& where) {
        if (!j.is_number()) return Fail(where, "expected a number, got " + JsonExcerpt(j));
        if (!JsonToFloat(j, out)) return Fail(where, "number out of range: " + JsonExcerpt(j));
        return true;
    }
    bool WholeNumber(const Json& j, int& out, const std::string& where) {
        // The test is on how the number is written: 1 passes, while 1.0 is parsed as floating
        // point and refused.
        if (!j.is_number_integer()) return Fail(where, "expected a whole number, got " + JsonExcerpt(j));
        if (!JsonToInt(j, out)) return Fail(where, "whole number out of range: " + JsonExcerpt(j));
        return true;
    }
    // [[time, x, y, z], ...] with times rising.
    bool Keys(const Json& j, std::vector<std::pair<float, Vec3>>& out, const std::string& where) {
        if (!j.is_array() || j.empty()) return Fail(where, "expected a list of [time, x, y, z] keys");
        // Lies below the earliest time allowed, so a first key at 0 passes the rising test.
        float last = -1;
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string at = where + "/" + std::to_string(i);
            const Json& k = j[i];
            if (!k.is_array() || k.size() != 4) return Fail(at, "expected [time, x, y, z], got " + JsonExcerpt(k));
            float v[4];
            for (int c = 0; c < 4; ++c)
                if (!Number(k[c], v[c], at + "/" + std::to_string(c))) return false;
            // Equal times are refused as well, because Sample searches the keys in order and
            // divides by the gap between two neighbours. Times 0, 0.5, 1 pass; 0, 0.5, 0.5 fail at
            // the third key.
            if (v[0] < 0 || v[0] <= last) return Fail(at, "key times must start at 0 or later and rise");
            last = v[0];
            out.emplace_back(v[0], Vec3(v[1], v[2], v[3]));
        }
        return true;
    }
};

}  // namespace

// Reads parameters, then states, then the default state and the transitions, whatever their order
// in the file: the later sections look up indexes in the lists filled by the earlier ones.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& j, std::string name, std::string& error) {
    Reader r;
    auto c = std::make_shared<AnimatorController>();
    c->name = name;
    // Each exit goes through here. Once a problem is noted the half-built controller is dropped
    // and null returned; `error` is written only in that case.
    auto done = [&]() -> std::shared_ptr<AnimatorController> {
        if (r.error.empty()) return c;
        error = name + ": " + r.error;
        return nullptr;
    };
    if (!j.is_object()) { r.Fail("/", "expected an animation controller object"); return done(); }
    // A misspelt section name is an error, so it cannot silently leave out, say, all the
    // transitions.
    for (const auto& [key, _] : j.items())
        if (key != "parameters" && key != "states" && key != "transitions" && key != "defaultState") {
            r.Fail("/" + key, "unknown key (expected parameters, states, transitions, defaultState)");
            return done();
        }

    if (j.contains("parameters")) {
        const Json& ps = j["parameters"];
        if (!ps.is_object()) { r.Fail("/parameters", "expected {\"Name\": {\"type\": \"int\"|\"bool\", \"default\": v}}"); return done(); }
        for (const auto& [pname, p] : ps.items()) {
            const std::string where = "/parameters/" + pname;
            Parameter param;
            param.name = pname;
            // Registers the name while loading, so this id equals that of an AnimatorParameter
            // made from the same name, earlier or later.
            param.id = AnimatorParameter(pname).id();
            const std::string type = p.is_object() && p.contains("type") && p["type"].is_string() ? p["type"].get<std::string>() : "";
            if (type == "int") param.type = ParamType::Int;
            else if (type == "bool") param.type = ParamType::Bool;
            else { r.Fail(where + "/type", "expected \"int\" or \"bool\""); return done(); }
            if (p.contains("default")) {
                const Json& d = p["default"];
                // The kinds must match: 1 is refused for a bool and true for an int. With no
                // default given the value stays 0, which is false for a bool.
                if (param.type == ParamType::Bool && d.is_boolean()) param.defaultValue = d.get<bool>() ? 1 : 0;
                else if (param.type == ParamType::Int && d.is_number_integer()) { if (!r.WholeNumber(d, param.defaultValue, where + "/default")) return done(); }
                else { r.Fail(where + "/default", "expected a default of the parameter's type, got " + JsonExcerpt(d)); return done(); }
            }
            c->parameters.push_back(std::move(param));
        }
    }

    if (!j.contains("states") || !j["states"].is_object() || j["states"].empty()) {
        r.Fail("/states", "expected at least one state: {\"Name\": {\"loop\": bool, \"tracks\": [...]}}");
        return done();
    }
    for (const auto& [sname, s] : j["states"].items()) {
        const std::string where = "/states/" + sname;
        if (!s.is_object()) { r.Fail(where, "expected a state object"); return done(); }
        State state;
        state.name = sname;
        // Once the file has given a length, key times no longer stretch it. Either order works,
        // since a length read after the tracks overwrites what they had set.
        bool lengthGiven = false;
        for (const auto& [key, v] : s.items()) {
            const std::string at = where + "/" + key;
            if (key == "loop") {
                if (!v.is_boolean()) { r.Fail(at, "expected true or false"); return done(); }
                state.loop = v.get<bool>();
            } else if (key == "length") {
                if (!r.Number(v, state.length, at)) return done();
                if (state.length < 0) { r.Fail(at, "a length cannot be negative"); return done(); }
                lengthGiven = true;
            } else if (key == "speed") {
                if (!r.Number(v, state.speed, at)) return done();
            } else if (key == "tracks") {
                if (!v.is_array()) { r.Fail(at, "expected a list of tracks"); return done(); }
                for (size_t i = 0; i < v.size(); ++i) {
                    const std::string tw = at + "/" + std::to_string(i);
                    const Json& tj = v[i];
                    if (!tj.is_object()) { r.Fail(tw, "expected {\"path\": ..., \"position\": [...], \"rotation\": [...]}"); return done(); }
                    Track track;
                    for (const auto& [tk, tv] : tj.items()) {
                        if (tk == "path") {
                            if (!tv.is_string()) { r.Fail(tw + "/path", "expected the path of a child, \"\" for the object itself"); return done(); }
                            track.path = tv.get<std::string>();
                        } else if (tk == "position" || tk == "rotation") {
                            std::vector<std::pair<float, Vec3>> keys;
                            if (!r.Keys(tv, keys, tw + "/" + tk)) return done();
                            for (auto& [time, value] : keys) {
                                if (tk == "position") track.position.push_back({time, value});
                                else track.rotation.push_back({time, EulerDegrees(value)});
                            }
                            // Has to wait until the whole list is converted, because each key is
                            // prepared from the value of the one after it.
                            if (tk == "rotation") PrepareRotationKeys(track.rotation);
                        } else {
                            r.Fail(tw + "/" + tk, "unknown key (expected path, position, rotation)");
                            return done();
                        }
                    }
                    // The longest channel over all tracks wins: position keys ending at 1 and
                    // rotation keys ending at 1.5 give 1.5. back() is the latest key because Keys
                    // insists on rising times.
                    if (!lengthGiven) {
                        if (!track.position.empty()) state.length = std::max(state.length, track.position.back().time);
                        if (!track.rotation.empty()) state.length = std::max(state.length, track.rotation.back().time);
                    }
                    state.tracks.push_back(std::move(track));
                }
            } else {
                r.Fail(at, "unknown key (expected loop, length, speed, tracks)");
                return done();
            }
        }
        c->states.push_back(std::move(state));
    }
    // Lengths may be given before the tracks; take the longest key when none was given.
    if (j.contains("defaultState")) {
        const Json& d = j["defaultState"];
        const int index = d.is_string() ? c->FindState(d.get<std::string>()) : -1;
        if (index < 0) { r.Fail("/defaultState", "expected the name of one of the states, got " + JsonExcerpt(d)); return done(); }
        c->defaultState = index;
    } else {
        // There is at least one state by now, and the states were stored in this same iteration
        // order, so this finds index 0.
        c->defaultState = c->FindState(j["states"].begin().key());
    }

    if (j.contains("transitions")) {
        const Json& ts = j["transitions"];
        if (!ts.is_array()) { r.Fail("/transitions", "expected a list of transitions"); return done(); }
        for (size_t i = 0; i < ts.size(); ++i) {
            const std::string where = "/transitions/" + std::to_string(i);
            const Json& tj = ts[i];
            if (!tj.is_object()) { r.Fail(where, "expected {\"from\": ..., \"to\": ..., \"when\": [...]}"); return done(); }
            Transition t;
            // A missing `from` counts as "Any", and t.from then keeps its -1. The word is tested
            // before the states are searched, so it means the wildcard even if a state has that
            // name.
            const std::string from = tj.value("from", std::string("Any"));
            if (from != "Any") {
                t.from = c->FindState(from);
                if (t.from < 0) { r.Fail(where + "/from", "no state named '" + from + "'"); return done(); }
            }
            const std::string to = tj.contains("to") && tj["to"].is_string() ? tj["to"].get<std::string>() : "";
            t.to = c->FindState(to);
            if (t.to < 0) { r.Fail(where + "/to", "expected the name of one of the states"); return done(); }
            if (tj.contains("when")) {
                const Json& w = tj["when"];
                if (!w.is_array()) { r.Fail(where + "/when", "expected a list of conditions"); return done(); }
                for (size_t k = 0; k < w.size(); ++k) {
                    const std::string cw = where + "/when/" + std::to_string(k);
                    const Json& cj = w[k];
                    Condition cond;
                    const std::string param = cj.is_object() && cj.contains("param") && cj["param"].is_string() ? cj["param"].get<std::string>() : "";
                    cond.parameter = c->FindParameter(param);
                    if (cond.parameter < 0) { r.Fail(cw + "/param", "expected the name of one of the parameters"); return done(); }
                    const bool isBool = c->parameters[cond.parameter].type == ParamType::Bool;
                    // Counts the operators present. None or several are refused, so test and value
                    // come from a single operator; a range takes two conditions in the list, such
                    // as greater 1 and less 4.
                    int tests = 0;
                    for (const auto& [op, test] : {std::pair{"equals", Test::Equals}, {"notEqual", Test::NotEqual},
                                                   {"greater", Test::Greater}, {"less", Test::Less},
                                                   {"wasSetTo", Test::WasSetTo}}) {
                        if (!cj.contains(op)) continue;
                        ++tests;
                        const Json& v = cj[op];
                        cond.test = test;
                        // With Stage as the first parameter, {"param": "Stage", "equals": 1} is
                        // stored as parameter 0, Equals, value 1. Bools become 0 or 1, so both
                        // types are held as ints.
                        if (isBool && v.is_boolean()) cond.value = v.get<bool>() ? 1 : 0;
                        else if (!isBool && v.is_number_integer()) { if (!r.WholeNumber(v, cond.value, cw + "/" + op)) return done(); }
                        else { r.Fail(cw + "/" + op, std::string("expected a ") + (isBool ? "bool" : "whole number") + ", got " + JsonExcerpt(v)); return done(); }
                        if (isBool && (test == Test::Greater || test == Test::Less)) { r.Fail(cw + "/" + op, "a bool is compared with equals or notEqual"); return done(); }
                    }
                    if (tests != 1) { r.Fail(cw, "expected exactly one of equals, notEqual, greater, less, wasSetTo"); return done(); }
                    t.conditions.push_back(cond);
                }
            }
            c->transitions.push_back(std::move(t));
        }
    }
    return done();
}

// The file's path is passed as the controller's name, so it heads the message when the format is
// wrong. Reading problems end the load before the format is looked at.
std::shared_ptr<AnimatorController> AssetTraits<AnimatorController>::Load(Assets&, const std::filesystem::path& file, std::string& error) {
    std::vector<LoadProblem> problems;
    Json j = SceneLoader::ReadJson(file, problems);
    if (!problems.empty()) {
        error = ProblemsText(problems);
        return nullptr;
    }
    return AnimatorController::FromJson(j, file.string(), error);
}

// With a length of 2, five seconds in shows time 1 when looping and time 2 otherwise. A loop
// reaching exactly 2 is back at 0.
float AnimatorController::State::PoseTime(float stateTime) const {
    if (length > 0) {
        if (loop) return std::fmod(stateTime, length);
        return std::min(stateTime, length);
    }
    // With length 0 there is nothing to wrap (fmod by zero is not a number), so the time passes
    // through and Sample holds the last key, even when `loop` is set.
    return stateTime;
}

// Finds the two keys around `time` and lets `mix` blend them; outside the keys it holds the first
// or last value. With no keys it returns false and leaves `out` alone.
template <typename Key, typename V, typename Mix>
static bool Sample(const std::vector<Key>& keys, float time, V& out, Mix mix) {
    if (keys.empty()) return false;
    // A time that is not a number compares false with every key; the search below would run
    // off the end of the list.
    if (!(time > keys.front().time)) { out = keys.front().value; return true; }
    if (time >= keys.back().time) { out = keys.back().value; return true; }
    // Few keys per track: a binary search keeps long flight paths cheap all the same.
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    // The time is now strictly between the first and last key, so both `it` and the key before it
    // exist. With keys at 0, 0.5 and 1, time 0.75 gives a at 0.5, b at 1 and f = 0.5.
    const Key& b = *it;
    const Key& a = *(it - 1);
    const float f = (time - a.time) / (b.time - a.time);
    out = mix(a, b, f);
    return true;
}

bool SampleTrackPosition(const AnimatorController::Track& track, float time, Vec3& out) {
    using Key = AnimatorController::PositionKey;
    return Sample(track.position, time, out,
                  [](const Key& a, const Key& b, float f) { return a.value + (b.value - a.value) * f; });
}

// The last key has no successor and is left as it was. That does no harm, as Sample returns its
// value directly and does not mix onward from it.
void PrepareRotationKeys(std::vector<AnimatorController::RotationKey>& keys) {
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        // glm::slerp's steps, up to the part that depends on where between the keys a sample is.
        AnimatorController::RotationKey& k = keys[i];
        const Quat& next = keys[i + 1].value;
        k.towardNext = next;
        float cosTheta = glm::dot(k.value, next);
        // A quaternion and its negative are the same turn; a negative dot product means the stored
        // pair goes the long way round, so the target is flipped.
        if (cosTheta < 0) {
            k.towardNext = -next;
            cosTheta = -cosTheta;
        }
        // Near 1 the sine goes to zero and the division in SampleTrackRotation would break down,
        // so such pairs are mixed linearly.
        k.straight = cosTheta > 1.0f - glm::epsilon<float>();
        // The angle is half the turn between the keys: for 30 degrees about one axis the dot
        // product is about 0.966 and the angle 15 degrees, or 0.262 radians.
        k.angle = k.straight ? 0 : glm::acos(cosTheta);
        k.sinAngle = k.straight ? 0 : glm::sin(k.angle);
    }
}

bool SampleTrackRotation(const AnimatorController::Track& track, float time, Quat& out) {
    using Key = AnimatorController::RotationKey;
    // The second key goes unused because its value, already flipped if needed, is in a.towardNext.
    // Changing a key's value without preparing the list again therefore keeps the old path.
    return Sample(track.rotation, time, out, [](const Key& a, const Key&, float f) {
        // The rest of glm::slerp(a.value, the next value, f).
        const Quat& x = a.value;
        const Quat& z = a.towardNext;
        // A linear mix can come out slightly off unit length; SharedPoses::Sample normalises the
        // result.
        if (a.straight) return Quat(glm::mix(x.w, z.w, f), glm::mix(x.x, z.x, f), glm::mix(x.y, z.y, f), glm::mix(x.z, z.z, f));
        return (glm::sin((1.0f - f) * a.angle) * x + glm::sin(f * a.angle) * z) / a.sinAngle;
    });
}

}  // namespace vr
