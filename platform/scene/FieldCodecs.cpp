/*
 * Converts between JSON values and field values, through small helpers that codecs in headers call
 * and through the codecs of the basic types. Loading is checked: JsonToInt and JsonToFloat refuse
 * what the target type cannot hold, and a Load that refuses a value reports it at its JSON pointer
 * and leaves the field as it was. Vectors, colours and rotations are read by ReadNumbers into a
 * local array first, so a half-read list never reaches a field. Saving sends float fields through
 * FloatJson.
 */
#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

std::string JsonTypeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "a whole number";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        // Binary and discarded values, which JSON text cannot hold.
        default: return "something else";
    }
}

std::string JsonText(const Json& j) { return j.dump(); }
bool JsonIsNull(const Json& j) { return j.is_null(); }
bool JsonIsString(const Json& j) { return j.is_string(); }
bool JsonIsArray(const Json& j) { return j.is_array(); }
std::string JsonString(const Json& j) { return j.get<std::string>(); }
size_t JsonSize(const Json& j) { return j.size(); }
// `i` must be below JsonSize(j): the const operator[] does no range check.
const Json& JsonAt(const Json& j, size_t i) { return j[i]; }
void JsonSetNull(Json& out) { out = nullptr; }
void JsonSetBool(Json& out, bool v) { out = v; }
void JsonSetInt(Json& out, long long v) { out = v; }
void JsonSetFloat(Json& out, double v) { out = v; }
void JsonSetString(Json& out, std::string_view v) { out = std::string(v); }
void JsonSetArray(Json& out) { out = Json::array(); }
// The reference points into the list's own storage, so fill the entry before appending the next
// one, which may move it.
Json& JsonAppend(Json& array) {
    array.push_back(nullptr);
    return array.back();
}
void JsonSetNumbers(Json& out, const float* values, size_t count) {
    out = Json::array();
    for (size_t i = 0; i < count; ++i) out.push_back(FloatJson(values[i]));
}

Json FloatJson(float v) {
    if (!std::isfinite(v)) return Json(v);  // written as null, as the JSON library does
    char text[32];
    // to_chars on the float itself gives the fewest digits that identify it; reading them as a
    // double makes the library print those digits. 0.1f widened directly would be written as
    // 0.10000000149011612.
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    double shortest = v;
    std::from_chars(text, end, shortest);
    return Json(shortest);
}

bool JsonToFloat(const Json& j, float& out) {
    if (!j.is_number()) return false;
    const double x = j.get<double>();
    // Compared as a double, before the cast can overflow: 1e39 is refused. Written as a negation
    // so that NaN fails too. A tiny number such as 1e-50 passes and becomes 0.
    if (!(std::abs(x) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(x);
    return true;
}

bool JsonToInt(const Json& j, int& out) {
    // Must come before the signed test, which is also true for unsigned values:
    // 18446744073709551615 read as int64_t would turn into -1 and pass.
    if (j.is_number_unsigned()) {
        const auto x = j.get<uint64_t>();
        if (x > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
        out = static_cast<int>(x);
        return true;
    }
    if (j.is_number_integer()) {
        const auto x = j.get<int64_t>();
        if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(x);
        return true;
    }
    if (j.is_number_float()) {
        const double x = j.get<double>();
        // 2.5 and NaN fail the floor test, infinities the range test. Both run before the cast,
        // which is undefined for a value outside int.
        if (std::floor(x) != x || x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) return false;
        out = static_cast<int>(x);
        return true;
    }
    return false;
}

namespace {

// Writes `j` into `out` until `out` holds `budget` characters; lists and objects are walked, not
// dumped whole, so the cost is bounded by the budget and not by the value.
void Excerpt(const Json& j, std::string& out, size_t budget, int depth) {
    if (out.size() >= budget) return;
    if (j.is_array() || j.is_object()) {
        // Each level adds only one bracket to the budget, so depth has its own limit: nine levels
        // are opened and the tenth shows as [...].
        if (depth > 8) { out += j.is_array() ? "[...]" : "{...}"; return; }
        out += j.is_array() ? '[' : '{';
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            // The budget is checked between entries, so `out` may end a little over it;
            // JsonExcerpt cuts the rest.
            if (out.size() >= budget) break;
            if (!first) out += ", ";
            first = false;
            if (j.is_object()) {
                out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
                out += ": ";
            }
            Excerpt(*it, out, budget, depth + 1);
        }
        out += j.is_array() ? ']' : '}';
        return;
    }
    // Cut before dumping, so a huge string is not escaped whole. The cut can split a UTF-8
    // character, which the replace handler turns into a substitute instead of throwing. The added
    // quotes keep the text over budget, so it still gets its "...".
    if (j.is_string() && j.get_ref<const std::string&>().size() > budget) {
        out += Json(j.get_ref<const std::string&>().substr(0, budget)).dump(-1, ' ', false, Json::error_handler_t::replace);
        return;
    }
    out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string JsonExcerpt(const Json& j) {
    constexpr size_t kBudget = 60;
    std::string out;
    Excerpt(j, out, kBudget, 0);
    // A list of 1000 ones stops after 21 entries at 62 characters, 63 with the bracket, and is cut
    // to 60 plus "...".
    if (out.size() > kBudget) {
        out.resize(kBudget);
        out += "...";
    }
    return out;
}

void SaveObjectRef(const GameObject* object, Json& out) {
    if (!object) {
        out = nullptr;
        return;
    }
    // Objects of the template store are named by their template file.
    const GameObject* root = object->root();
    if (!object->scene().running() && !root->templatePath().empty()) {
        // A braced list of pairs that start with a string becomes a JSON object, not a list.
        // Objects below the template's root also need their path.
        if (object == root) out = Json{{"template", root->templatePath()}};
        else out = Json{{"template", root->templatePath()}, {"path", object->Path()}};
        return;
    }
    // In a running scene the path is used even when the root has a template path.
    out = object->Path();
}

void FieldCodec<bool>::Save(bool v, Json& out) { out = v; }
void FieldCodec<bool>::Load(const Json& j, bool& v, LoadContext& ctx, const std::string& where) {
    if (!j.is_boolean()) return ctx.Problem(where, "expected true or false, got " + JsonTypeName(j));
    v = j.get<bool>();
}

void FieldCodec<int>::Save(int v, Json& out) { out = v; }
void FieldCodec<float>::Save(float v, Json& out) { out = FloatJson(v); }

void FieldCodec<std::string>::Save(const std::string& v, Json& out) { out = v; }
void FieldCodec<std::string>::Load(const Json& j, std::string& v, LoadContext& ctx, const std::string& where) {
    if (!j.is_string()) return ctx.Problem(where, "expected a string, got " + JsonTypeName(j));
    v = j.get<std::string>();
}

void FieldCodec<Vec2>::Save(const Vec2& v, Json& out) { out = Json::array({FloatJson(v.x), FloatJson(v.y)}); }
void FieldCodec<Vec3>::Save(const Vec3& v, Json& out) { out = Json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)}); }
void FieldCodec<Color>::Save(const Color& c, Json& out) {
    out = Json::array({FloatJson(c.r), FloatJson(c.g), FloatJson(c.b), FloatJson(c.a)});
}

// JsonToInt only says no; the later tests find the reason. 3000000000 is out of range, 2.5 is not
// whole, and a string is named by its type.
void FieldCodec<int>::Load(const Json& j, int& v, LoadContext& ctx, const std::string& where) {
    if (JsonToInt(j, v)) return;
    if (j.is_number_integer() || j.is_number_unsigned()) return ctx.Problem(where, "whole number out of range: " + JsonExcerpt(j));
    if (j.is_number_float()) return ctx.Problem(where, "expected a whole number, got " + JsonExcerpt(j));
    ctx.Problem(where, "expected a whole number, got " + JsonTypeName(j));
}

void FieldCodec<float>::Load(const Json& j, float& v, LoadContext& ctx, const std::string& where) {
    if (!j.is_number()) return ctx.Problem(where, "expected a number, got " + JsonTypeName(j));
    // The type is already known to be a number, so a failure here can only mean its range.
    if (!JsonToFloat(j, v)) ctx.Problem(where, "number out of range: " + JsonExcerpt(j));
}

// `out` needs room for maxCount values. Entries the list leaves out keep the caller's values, and
// after false `out` may be partly filled, so use it only on true. Reading stops at the first bad
// entry, which is reported at its own index, such as where + "/1" for y.
static bool ReadNumbers(const Json& j, float* out, size_t minCount, size_t maxCount, LoadContext& ctx,
                        const std::string& where, const char* what) {
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        ctx.Problem(where, std::string("expected ") + what + ", got " + (j.is_array() ? JsonExcerpt(j) : JsonTypeName(j)));
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            ctx.Problem(where + "/" + std::to_string(i), "expected a number, got " + JsonTypeName(j[i]));
            return false;
        }
        if (!JsonToFloat(j[i], out[i])) {
            ctx.Problem(where + "/" + std::to_string(i), "number out of range: " + JsonExcerpt(j[i]));
            return false;
        }
    }
    return true;
}

void FieldCodec<Vec2>::Load(const Json& j, Vec2& v, LoadContext& ctx, const std::string& where) {
    float n[2];
    if (ReadNumbers(j, n, 2, 2, ctx, where, "[x, y]")) v = {n[0], n[1]};
}

void FieldCodec<Vec3>::Load(const Json& j, Vec3& v, LoadContext& ctx, const std::string& where) {
    float n[3];
    if (ReadNumbers(j, n, 3, 3, ctx, where, "[x, y, z]")) v = {n[0], n[1], n[2]};
}

void FieldCodec<Color>::Load(const Json& j, Color& v, LoadContext& ctx, const std::string& where) {
    // Prefilled for the optional fourth number: [1, 0, 0] leaves n[3] at 1, so the alpha is 1.
    float n[4] = {1, 1, 1, 1};
    if (ReadNumbers(j, n, 3, 4, ctx, where, "[r, g, b, a]")) v = {n[0], n[1], n[2], n[3]};
}

// Several sets of angles describe one rotation, so the saved angles can differ from those in the
// file that was loaded.
void FieldCodec<Quat>::Save(const Quat& q, Json& out) { FieldCodec<Vec3>::Save(ToEulerDegrees(q), out); }

void FieldCodec<Quat>::Load(const Json& j, Quat& v, LoadContext& ctx, const std::string& where) {
    float n[3];
    if (ReadNumbers(j, n, 3, 3, ctx, where, "Euler degrees [x, y, z]")) v = EulerDegrees(n[0], n[1], n[2]);
}

}  // namespace vr
