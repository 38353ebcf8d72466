/*
 * Keeps a material's named properties in two small lists and builds materials from JSON.
 * AssetTraits<Material>::Load reads the file through SceneLoader and hands the parsed JSON to
 * FromJson, which fills a fresh Material key by key, using the same setters that are open to
 * callers. Textures come from the Assets passed in. The first wrong value ends the read with null
 * and a reason, so a half-filled material never reaches the caller.
 */
#include "platform/render/Material.h"

#include <nlohmann/json.hpp>

#include "platform/scene/SceneLoader.h"

namespace vr {

// Overwrites in place when the name is known and appends otherwise, so a name occurs once and the
// first match in the getters is the only one. Appending can move the list's storage: don't hold
// references into floats() across a call.
void Material::SetFloat(std::string_view property, float value) {
    for (auto& p : floats_)
        if (p.name == property) { p.value = value; return; }
    floats_.push_back({std::string(property), value});
}

// Vectors live in their own list, so a float and a vector may share a name without touching each
// other.
void Material::SetVector(std::string_view property, const Vec4& value) {
    for (auto& p : vectors_)
        if (p.name == property) { p.value = value; return; }
    vectors_.push_back({std::string(property), value});
}

// A missing name gives the fallback and adds nothing to the list.
float Material::GetFloat(std::string_view property, float fallback) const {
    for (const auto& p : floats_)
        if (p.name == property) return p.value;
    return fallback;
}

Vec4 Material::GetVector(std::string_view property, const Vec4& fallback) const {
    for (const auto& p : vectors_)
        if (p.name == property) return p.value;
    return fallback;
}

// Tells a property that was set to the fallback's value from one that was never set, which
// GetFloat alone cannot.
bool Material::HasFloat(std::string_view property) const {
    for (const auto& p : floats_)
        if (p.name == property) return true;
    return false;
}

bool Material::HasVector(std::string_view property) const {
    for (const auto& p : vectors_)
        if (p.name == property) return true;
    return false;
}

// Reads an array of `min` to `max` numbers; `out` must have room for `max`. Entries past the
// array's end keep what the caller put there, which is how callers supply defaults. On false,
// `out` may be partly overwritten and `count` is untouched.
static bool ReadNumbers(const Json& j, float* out, size_t min, size_t max, size_t& count) {
    if (!j.is_array() || j.size() < min || j.size() > max) return false;
    for (size_t i = 0; i < j.size(); ++i)
        if (!JsonToFloat(j[i], out[i])) return false;
    count = j.size();
    return true;
}

std::shared_ptr<Material> Material::FromJson(Assets& assets, const Json& j, std::string name, std::string& error) {
    // Builds "name: /key: reason" and returns a typed null, so each check below can fail in one
    // return. A bad float reads, for example, "name: /floats/_ClipRange: expected a number, got
    // ...".
    auto fail = [&](const std::string& where, const std::string& why) -> std::shared_ptr<Material> {
        error = name + ": " + where + ": " + why;
        return nullptr;
    };
    if (!j.is_object()) return fail("/", "expected a material object, got " + JsonTypeName(j));
    // Keys the file leaves out keep the defaults of the class: lit, opaque, queue 0, no texture.
    auto m = std::make_shared<Material>();
    m->name = name;
    for (const auto& [key, value] : j.items()) {
        const std::string where = "/" + key;
        if (key == "shader") {
            const std::string s = value.is_string() ? value.get<std::string>() : "";
            if (s == "lit") m->shader = Shader::Lit;
            else if (s == "unlit") m->shader = Shader::Unlit;
            else if (s == "fireball") m->shader = Shader::Fireball;
            else return fail(where, "expected \"lit\", \"unlit\" or \"fireball\", got " + JsonExcerpt(value));
        } else if (key == "blend") {
            const std::string s = value.is_string() ? value.get<std::string>() : "";
            if (s == "opaque") m->blend = Blend::Opaque;
            else if (s == "alpha") m->blend = Blend::Alpha;
            else if (s == "premultiplied") m->blend = Blend::Premultiplied;
            else if (s == "additive") m->blend = Blend::Additive;
            else return fail(where, "expected \"opaque\", \"alpha\", \"premultiplied\" or \"additive\", got " + JsonExcerpt(value));
        } else if (key == "color") {
            // Alpha starts at 1, so [1, 0, 0] becomes (1, 0, 0, 1); a fourth number replaces it.
            float c[4] = {1, 1, 1, 1};
            size_t n = 0;
            if (!ReadNumbers(value, c, 3, 4, n)) return fail(where, "expected [r, g, b] or [r, g, b, a], got " + JsonExcerpt(value));
            m->color = {c[0], c[1], c[2], c[3]};
        } else if (key == "texture") {
            if (!value.is_string()) return fail(where, "expected the path of a texture, got " + JsonTypeName(value));
            std::string why;
            // A texture that cannot be loaded fails the whole material, with the loader's own
            // reason.
            m->texture = assets.Load<Texture>(value.get<std::string>(), why);
            if (!m->texture) return fail(where, why);
        } else if (key == "renderQueue") {
            // The type is tested first, so a fraction such as 2.5 is refused, not rounded.
            if (!value.is_number_integer() || !JsonToInt(value, m->renderQueue))
                return fail(where, "expected a whole number, got " + JsonExcerpt(value));
        } else if (key == "floats") {
            if (!value.is_object()) return fail(where, "expected {\"_Name\": number, ...}");
            // Checked before anything is stored; exactly kMaxProperties entries still pass.
            if (value.size() > kMaxProperties) return fail(where, "more than " + std::to_string(kMaxProperties) + " properties");
            for (const auto& [prop, v] : value.items()) {
                float f = 0;
                if (!JsonToFloat(v, f)) return fail(where + "/" + prop, "expected a number, got " + JsonExcerpt(v));
                m->SetFloat(prop, f);
            }
        } else if (key == "vectors") {
            if (!value.is_object()) return fail(where, "expected {\"_Name\": [x, y, z, w], ...}");
            if (value.size() > kMaxProperties) return fail(where, "more than " + std::to_string(kMaxProperties) + " properties");
            for (const auto& [prop, v] : value.items()) {
                // Missing components stay 0: [0, 0.2] is stored as (0, 0.2, 0, 0).
                float c[4] = {0, 0, 0, 0};
                size_t n = 0;
                if (!ReadNumbers(v, c, 1, 4, n)) return fail(where + "/" + prop, "expected 1 to 4 numbers, got " + JsonExcerpt(v));
                m->SetVector(prop, Vec4(c[0], c[1], c[2], c[3]));
            }
        } else {
            // An unknown key is an error, so a misspelt one is reported instead of silently
            // leaving a default in place.
            return fail(where, "unknown key (expected shader, blend, color, texture, renderQueue, floats, vectors)");
        }
    }
    return m;
}

std::shared_ptr<Material> AssetTraits<Material>::Load(Assets& assets, const std::filesystem::path& file, std::string& error) {
    std::vector<LoadProblem> problems;
    Json j = SceneLoader::ReadJson(file, problems);
    // Problems are looked at before `j` is used, as it only means something after a clean read.
    // The file's path becomes the material's name and the start of its error messages.
    if (!problems.empty()) {
        error = ProblemsText(problems);
        return nullptr;
    }
    return Material::FromJson(assets, j, file.string(), error);
}

}  // namespace vr
