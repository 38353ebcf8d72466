/*
 * Turns one line of text into an Expectation and later tests it against a running engine.
 * ParseExpectation splits the line into words and chooses one of four kinds: scene, count, state
 * or value. CheckExpectation looks up what that kind needs and returns an empty string when it
 * holds, or a sentence saying what was found instead. Counts and values both go through Holds,
 * which compares JSON with an optional tolerance.
 */
#include "app/SimExpect.h"

#include <cmath>
#include <sstream>

#include "platform/scene/Engine.h"

namespace vr {

namespace {

constexpr const char* kOps[] = {"==", "!=", "<", "<=", ">", ">="};

bool IsOp(const std::string& w) {
    for (const char* op : kOps)
        if (w == op) return true;
    return false;
}

// The tolerance loosens ==, <= and >= but tightens !=, < and >. With wanted 10 and tolerance 0.5,
// "<" needs less than 9.5 while "<=" accepts up to 10.5. Any operator not named falls through to
// ">=", so callers pass one that IsOp accepts. NaN satisfies none of them.
bool Compare(double found, const std::string& op, double wanted, double tolerance) {
    if (op == "==") return std::abs(found - wanted) <= tolerance;
    if (op == "!=") return std::abs(found - wanted) > tolerance;
    if (op == "<") return found < wanted - tolerance;
    if (op == "<=") return found <= wanted + tolerance;
    if (op == ">") return found > wanted + tolerance;
    return found >= wanted - tolerance;
}

// Numbers compare as doubles, so 3 equals 3.0. Arrays match element by element, nested ones too:
// [1, 2.05] equals [1, 2] within 0.1, and different lengths are unequal. Other types compare
// exactly, ignoring the tolerance.
bool Holds(const Json& found, const std::string& op, const Json& wanted, double tolerance) {
    if (found.is_number() && wanted.is_number())
        return Compare(found.get<double>(), op, wanted.get<double>(), tolerance);
    if (found.is_array() && wanted.is_array() && (op == "==" || op == "!=")) {
        bool same = found.size() == wanted.size();
        for (size_t i = 0; same && i < found.size(); ++i) same = Holds(found[i], "==", wanted[i], tolerance);
        return op == "==" ? same : !same;
    }
    if (op == "==") return found == wanted;
    if (op == "!=") return found != wanted;
    return false;  // only numbers are ordered
}

std::string Shown(const Json& j) {
    std::string s = j.dump();
    // 117 characters plus the three dots make 120, so the shortened text is no longer than the
    // limit.
    return s.size() > 120 ? s.substr(0, 117) + "..." : s;
}

// The live health of `c`, if its type has one.
std::optional<double> HealthOf(Component& c) {
    const LiveInfo* health = c.type().FindLive("health");
    if (!health) return std::nullopt;
    const Json h = health->ValueOf(c);
    // A health that is not a number is treated like having none, so the object counts as alive for
    // as long as it exists.
    if (!h.is_number()) return std::nullopt;
    return h.get<double>();
}

}  // namespace

// Returns false with the reason in error. The failing returns use the comma operator: the message
// is assigned first, then false is the result. Members a form does not mention keep what the
// caller's Expectation held, so pass a fresh one; on failure it may be partly filled.
bool ParseExpectation(const std::string& text, Expectation& out, std::string& error) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    const std::string usage =
        "usage: expect scene NAME | expect count tag|name WORD [OP] N | expect OBJECT [COMPONENT] alive|dead | "
        "expect OBJECT COMPONENT FIELD OP VALUE [within TOLERANCE]";
    if (words.empty()) return error = usage, false;
    // The keywords are tested first, so an object called "scene" or "count" cannot be named at the
    // start of an expectation.
    if (words[0] == "scene") {
        if (words.size() != 2) return error = usage, false;
        out.kind = Expectation::Kind::Scene;
        out.object = words[1];
        return true;
    }
    if (words[0] == "count") {
        // Four words leave out the operator, as in "count tag goal 3"; five include it, as in
        // "count tag goal <= 3".
        if ((words.size() != 4 && words.size() != 5) || (words[1] != "tag" && words[1] != "name"))
            return error = usage, false;
        out.kind = Expectation::Kind::Count;
        out.component = words[1];
        out.object = words[2];
        if (words.size() == 5) {
            if (!IsOp(words[3])) return error = "'" + words[3] + "' is not a comparison (==, !=, <, <=, >, >=)", false;
            out.op = words[3];
        }
        const std::string& n = words.back();
        char* end = nullptr;
        const long v = std::strtol(n.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "12x" leaves end on the x and is
        // refused rather than read as 12.
        if (n.empty() || *end != '\0' || v < 0) return error = "'" + n + "' is not a count (a whole number, 0 or more)", false;
        out.value = v;
        return true;
    }
    // Must come before the length check below, which would refuse these two- and three-word forms.
    if ((words.size() == 2 || words.size() == 3) && (words.back() == "alive" || words.back() == "dead")) {
        out.kind = Expectation::Kind::State;
        out.object = words[0];
        if (words.size() == 3) out.component = words[1];
        out.alive = words.back() == "alive";
        return true;
    }
    if (words.size() < 5) return error = usage, false;
    out.kind = Expectation::Kind::Value;
    out.object = words[0];
    out.component = words[1];
    out.field = words[2];
    if (!IsOp(words[3])) return error = "'" + words[3] + "' is not a comparison (==, !=, <, <=, >, >=)", false;
    out.op = words[3];
    // The value is JSON and may hold spaces ([0, 1, 2]); "within T" may follow it.
    size_t valueEnd = words.size();
    // Seven words is the least that can hold a tolerance: object, component, field, operator,
    // value, "within" and the number.
    if (words.size() >= 7 && words[words.size() - 2] == "within") {
        char* end = nullptr;
        out.tolerance = std::strtod(words.back().c_str(), &end);
        // The negated test also refuses NaN, which strtod accepts as a number.
        if (*end != '\0' || !(out.tolerance >= 0)) return error = "'" + words.back() + "' is not a tolerance (a number, 0 or more)", false;
        valueEnd -= 2;
    }
    std::string value;
    // Puts back together a value that was split at its spaces: "[0, 1, 2] within 0.1" gives three
    // value words, joined again as "[0, 1, 2]".
    for (size_t i = 4; i < valueEnd; ++i) value += (i > 4 ? " " : "") + words[i];
    // Json::parse throws on bad text, so accept checks it first and the failure becomes an
    // ordinary message.
    if (!Json::accept(value)) return error = "the value '" + value + "' is not JSON (strings need double quotes)", false;
    out.value = Json::parse(value);
    return true;
}

// Reads the state at the moment of the call, so the same expectation can give another answer on a
// later frame.
std::string CheckExpectation(Engine& engine, const Expectation& e) {
    Scene& scene = engine.scene();
    switch (e.kind) {
        case Expectation::Kind::Scene:
            if (engine.activeSceneName() == e.object) return "";
            return "the scene is '" + engine.activeSceneName() + "', expected '" + e.object + "'";
        case Expectation::Kind::Count: {
            long n = 0;
            for (const auto& o : scene.objects())
                if (o->activeInHierarchy() && !o->destroying() &&
                    (e.component == "tag" ? o->tag == e.object : o->name == e.object))
                    ++n;
            if (Holds(Json(n), e.op, e.value, 0)) return "";
            return std::to_string(n) + " active objects with " + e.component + " '" + e.object + "', expected " + e.op + " " +
                   e.value.dump();
        }
        case Expectation::Kind::State: {
            const std::string who = e.object + (e.component.empty() ? "" : " " + e.component);
            GameObject* o = scene.FindIncludingInactive(e.object);
            // The lookup includes inactive objects, so deactivating an object does not make it
            // gone; being absent or in the middle of destruction does.
            const bool gone = !o || o->destroying();
            std::optional<double> health;
            if (!gone) {
                if (!e.component.empty()) {
                    Component* c = o->GetComponent(e.component);
                    if (!c) return "'" + e.object + "' has no " + e.component + " component";
                    health = HealthOf(*c);
                } else {
                    // With no component named, the first one that has a numeric health decides.
                    for (const auto& c : o->components())
                        if (auto h = HealthOf(*c)) { health = h; break; }
                }
            }
            // Without a health value, existing is enough to be alive. With one, it must be above
            // 0.
            const bool alive = !gone && (!health || *health > 0);
            if (alive == e.alive) return "";
            if (gone) return who + " is gone, expected alive";
            if (!alive) return who + " has health 0, expected alive";
            return who + " is alive" + (health ? " with health " + Shown(Json(*health)) : std::string()) + ", expected dead";
        }
        case Expectation::Kind::Value: {
            GameObject* o = scene.FindIncludingInactive(e.object);
            if (!o) return "no object '" + e.object + "'";
            Component* c = o->GetComponent(e.component);
            if (!c) return "'" + e.object + "' has no " + e.component + " component";
            Json found;
            // A live value hides a stored field of the same name.
            if (const LiveInfo* live = c->type().FindLive(e.field)) found = live->ValueOf(*c);
            else if (const FieldInfo* f = c->type().FindField(e.field)) found = f->ValueOf(*c);
            else return e.component + " has no field or live value '" + e.field + "'";
            if (Holds(found, e.op, e.value, e.tolerance)) return "";
            return e.object + " " + e.component + " " + e.field + " is " + Shown(found) + ", expected " + e.op + " " +
                   Shown(e.value) + (e.tolerance > 0 ? " within " + Shown(Json(e.tolerance)) : "");
        }
    }
    return "";
}

}  // namespace vr
