#pragma once
// A material: how a surface looks. A colour, an optional texture, a shader and its named float and
// vector properties ("_ClipRange", "_ChannelFactor"), and how it blends with what lies behind.
//
// Materials are content (asset kind "material", JSON under assets/materials/, see
// docs/scene-format.md) and are shared by every renderer that names them. A renderer that changes
// its material's colour or properties works on a private copy (MeshRenderer::material()), so the
// other users keep the shared look.
//
//     {"shader": "unlit", "color": [1, 0, 0, 0], "blend": "premultiplied",
//      "texture": "textures/blood.png", "floats": {"_ClipRange": 1}, "vectors": {"_Range": [0, 0.2, 0, 0]}}

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/Texture.h"
#include "platform/scene/Assets.h"

namespace vr {

class Material {
public:
    // Lit: colour x texture, shaded by the scene's lights. Unlit: colour x texture as it is.
    // Fireball: the blast's glowing ball, driven by "_ChannelFactor", "_Range" and "_ClipRange".
    enum class Shader { Lit, Unlit, Fireball };
    // Opaque: writes depth, drawn first. Alpha: colour.a mixes with what is behind.
    // Premultiplied: the colour is already multiplied by its alpha, so (k, 0, 0, k) tints by k and
    // (0, 0, 0, 0) leaves the view untouched. Additive: adds light (flames, lasers).
    enum class Blend { Opaque, Alpha, Premultiplied, Additive };

    std::string name;                  // the asset path, or "" for a made-up material
    Shader shader = Shader::Lit;
    Blend blend = Blend::Opaque;
    Color color;                       // multiplies the texture; alpha used by the blends above
    std::shared_ptr<Texture> texture;  // null: plain colour
    // Draw order among the transparent materials: higher draws later (on top). Opaque ignore it.
    int renderQueue = 0;

    bool transparent() const { return blend != Blend::Opaque; }

    // Named shader properties. Setting a new name adds it (one allocation); setting a known name
    // costs a short string compare per property and allocates nothing.
    void SetFloat(std::string_view property, float value);
    void SetVector(std::string_view property, const Vec4& value);
    // The value, or `fallback` when the material has no such property.
    float GetFloat(std::string_view property, float fallback = 0) const;
    Vec4 GetVector(std::string_view property, const Vec4& fallback = Vec4(0)) const;
    bool HasFloat(std::string_view property) const;
    bool HasVector(std::string_view property) const;

    struct FloatProperty { std::string name; float value; };
    struct VectorProperty { std::string name; Vec4 value; };
    const std::vector<FloatProperty>& floats() const { return floats_; }
    const std::vector<VectorProperty>& vectors() const { return vectors_; }

    // Reads a material file's JSON; null with the reason in `error`. Textures are loaded
    // through `assets`. A file names at most kMaxProperties floats and as many vectors
    // (properties are found by a walk along the list).
    static std::shared_ptr<Material> FromJson(Assets& assets, const Json& j, std::string name, std::string& error);
    static constexpr size_t kMaxProperties = 256;

private:
    std::vector<FloatProperty> floats_;
    std::vector<VectorProperty> vectors_;
};

template <>
struct AssetTraits<Material> {
    static constexpr const char* kind = "material";
    static std::shared_ptr<Material> Load(Assets& assets, const std::filesystem::path& file, std::string& error);
};

}  // namespace vr
