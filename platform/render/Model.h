#pragma once
// A built model: the content's own low-poly shapes as one coloured triangle mesh, read from a
// glTF 2.0 file (asset kind "model", `models/helicopter.gltf`). Every mesh of the file's scene
// (its default scene, else the first) is taken with its node transforms baked in; each vertex
// carries its colour: the vertex colour COLOR_0 times its primitive's base colour factor, so a
// whole model draws in one call with a material that multiplies it (white: as built).
//
// What a file may hold: triangle primitives with POSITION (and optional COLOR_0, floats or
// normalised bytes or shorts), optional indices, buffers embedded in the file as `data:` URIs.
// Files, textures and sparse accessors outside that are refused with the reason, and so is any
// count or offset that would read past its buffer. Limits: 4 MiB a file, 200000 vertices, nodes
// nested 32 deep.
//
// Models are decoded when the scene loads (headless runs too, so a bad file is reported then); the
// GPU copy is made by the renderer on first draw.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Assets.h"

namespace vr {

class Model {
public:
    struct Vertex {
        Vec3 position;
        Vec4 color;
    };
    std::string name;                // the asset path, for log lines
    std::vector<Vertex> vertices;    // in the model's own space (metres, +Y up, +Z forward)
    std::vector<uint32_t> indices;   // three per triangle
    Vec3 boundsMin{0}, boundsMax{0}; // the box around every vertex

    // Renderer-owned GPU names (0 until first drawn). Not for game code.
    mutable unsigned gpuVertexArray = 0, gpuVertices = 0, gpuIndices = 0;
    mutable unsigned gpuContext = 0;

    // Reads a glTF file; null with the reason in `error`.
    static std::shared_ptr<Model> FromFile(const std::filesystem::path& file, std::string& error);
    // Reads glTF JSON text; `name` goes into messages.
    static std::shared_ptr<Model> FromGltfText(std::string_view text, std::string name, std::string& error);
};

template <>
struct AssetTraits<Model> {
    static constexpr const char* kind = "model";
    static std::shared_ptr<Model> Load(Assets&, const std::filesystem::path& file, std::string& error) {
        return Model::FromFile(file, error);
    }
};

}  // namespace vr
