/*
 * Turns glTF text into one flat list of coloured triangles with a bounding box. FromFile screens a
 * file by size and extension and passes its text to FromGltfText, which checks size, nesting and
 * embedding before tinygltf parses it. A Builder then walks the scene's nodes, carrying each
 * parent's matrix down, and appends every mesh part it meets to the Model through ReadFloats and
 * ReadIndices. A failure at any step travels back as false with a reason, and the half-built model
 * is dropped. Nothing is kept between calls.
 */
#include "platform/render/Model.h"

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "platform/base/JsonDepth.h"

namespace vr {

namespace {

// 4 << 20 is 4,194,304 bytes; the error messages shift it back by 20 to print 4 MiB.
constexpr size_t kMaxFileBytes = 4u << 20;
// Limits the whole model, summed over its parts. The readers also derive their limits per accessor
// from it, so a huge count is refused before memory is reserved for it.
constexpr size_t kMaxVertices = 200000;
// Also what stops a node that contains itself, as the walk keeps no list of visited nodes.
constexpr int kMaxNodeDepth = 32;
constexpr int kMaxJsonDepth = 64;


// Everything outside the file itself is refused: buffers must be embedded, textures are not read.
bool NoFile(const std::string&, void*) { return false; }
// Hands the path back unexpanded, so the name in NoRead's message is the one the model gave.
std::string SamePath(const std::string& path, void*) { return path; }
bool NoRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err) *err = "the model names an outside file '" + path + "'; buffers must be embedded as data: URIs";
    return false;
}
bool NoWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }
// Returning false makes the load fail at a picture, instead of carrying on without it.
bool NoImage(tinygltf::Image*, const int, std::string* err, std::string*, int, int, const unsigned char*, int, void*) {
    if (err) *err = "models carry no pictures: colour them with vertex colours or base colour factors";
    return false;
}

// Reads accessor `index` as `n` floats per element (normalised integers scaled to 0..1), checking
// that every byte it needs lies inside its buffer.
bool ReadFloats(const tinygltf::Model& m, int index, int n, std::vector<float>& out, std::string& why) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) {
        why = fmt::format("accessor {} does not exist", index);
        return false;
    }
    const tinygltf::Accessor& a = m.accessors[index];
    if (a.sparse.isSparse) {
        why = fmt::format("accessor {} is sparse, which models may not be", index);
        return false;
    }
    // Types with more parts than asked for are accepted and the surplus is skipped: a four-part
    // colour read with n = 3 loses its alpha. More than 4 parts, as in the larger matrices, is
    // refused.
    const int components = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type));
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    if (components < n || components > 4 || size <= 0) {
        why = fmt::format("accessor {} holds {} parts of kind {}, not the {} expected", index, components, a.componentType, n);
        return false;
    }
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size())) {
        why = fmt::format("accessor {} has no buffer view", index);
        return false;
    }
    const tinygltf::BufferView& v = m.bufferViews[a.bufferView];
    if (v.buffer < 0 || v.buffer >= static_cast<int>(m.buffers.size())) {
        why = fmt::format("buffer view {} names no buffer", a.bufferView);
        return false;
    }
    const std::vector<unsigned char>& data = m.buffers[v.buffer].data;
    const size_t element = static_cast<size_t>(components) * size;
    // A stride of 0 means the elements lie packed one after another.
    const size_t stride = v.byteStride ? v.byteStride : element;
    // The order of these tests matters: each offset is compared with its limit before it is
    // subtracted, so the unsigned differences cannot wrap round. The last element needs only its
    // own bytes, not a full stride: 3 elements of 12 bytes at stride 16 need 2 * 16 + 12 = 44
    // bytes, not 48.
    if (a.count > kMaxVertices * 3 || v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset ||
        a.byteOffset > v.byteLength || stride < element ||
        (a.count > 0 && (a.count - 1) * stride + element > v.byteLength - a.byteOffset)) {
        why = fmt::format("accessor {} reads past the end of its buffer", index);
        return false;
    }
    // The two offsets add up: the view's counts from the buffer's start, the accessor's from the
    // view's start.
    const unsigned char* base = data.data() + v.byteOffset + a.byteOffset;
    out.resize(a.count * n);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = base + i * stride;
        for (int c = 0; c < n; ++c) {
            const unsigned char* q = p + static_cast<size_t>(c) * size;
            float value = 0;
            switch (a.componentType) {
                // Copied byte by byte because nothing here has checked that the data is aligned
                // for a float.
                case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&value, q, 4); break;
                // Scales the full range to 0..1: a byte of 51 becomes 0.2, and 255 becomes exactly
                // 1.
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: value = *q / 255.0f; break;
                case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                    uint16_t s;
                    std::memcpy(&s, q, 2);
                    value = s / 65535.0f;
                    break;
                }
                // Kinds with a known size, such as signed integers, pass the checks above and are
                // turned away here.
                default:
                    why = fmt::format("accessor {} is of a component kind ({}) models do not use for this", index, a.componentType);
                    return false;
            }
            // One NaN or infinity would spread through the node matrices into the vertices and the
            // model's bounds.
            if (!std::isfinite(value)) {
                why = fmt::format("accessor {} holds a number that is not finite", index);
                return false;
            }
            out[i * n + c] = value;
        }
    }
    return true;
}

// Reads index accessor `index` into 32-bit values, whatever width the file uses. It checks where
// the bytes lie but not what the values name; Primitive compares those with its vertex count.
bool ReadIndices(const tinygltf::Model& m, int index, std::vector<uint32_t>& out, std::string& why) {
    if (index < 0 || index >= static_cast<int>(m.accessors.size())) {
        why = fmt::format("index accessor {} does not exist", index);
        return false;
    }
    const tinygltf::Accessor& a = m.accessors[index];
    const int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a.componentType));
    // Signed and float kinds are refused here, so the size below can only be 1, 2 or 4.
    if (a.sparse.isSparse || a.type != TINYGLTF_TYPE_SCALAR ||
        (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
         a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
        why = fmt::format("index accessor {} must hold plain unsigned whole numbers", index);
        return false;
    }
    if (a.bufferView < 0 || a.bufferView >= static_cast<int>(m.bufferViews.size()) ||
        m.bufferViews[a.bufferView].buffer < 0 || m.bufferViews[a.bufferView].buffer >= static_cast<int>(m.buffers.size())) {
        why = fmt::format("index accessor {} has no buffer", index);
        return false;
    }
    const tinygltf::BufferView& v = m.bufferViews[a.bufferView];
    const std::vector<unsigned char>& data = m.buffers[v.buffer].data;
    const size_t stride = v.byteStride ? v.byteStride : static_cast<size_t>(size);
    // The same bounds rule as in ReadFloats, with an element being one index; a part may have up
    // to 1,200,000 of them.
    if (a.count > kMaxVertices * 6 || v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset ||
        a.byteOffset > v.byteLength || stride < static_cast<size_t>(size) ||
        (a.count > 0 && (a.count - 1) * stride + size > v.byteLength - a.byteOffset)) {
        why = fmt::format("index accessor {} reads past the end of its buffer", index);
        return false;
    }
    const unsigned char* base = data.data() + v.byteOffset + a.byteOffset;
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) {
        const unsigned char* p = base + i * stride;
        uint32_t value = 0;
        if (size == 1) value = *p;
        else if (size == 2) { uint16_t s; std::memcpy(&s, p, 2); value = s; }
        else std::memcpy(&value, p, 4);
        out[i] = value;
    }
    return true;
}

// A node's own transform: its full matrix when it has one, otherwise translation * rotation *
// scale, so that a point is scaled first and moved last. Parts the node leaves out count as
// identity.
Mat4 NodeMatrix(const tinygltf::Node& n) {
    if (n.matrix.size() == 16) {
        Mat4 m;
        // Both glTF and glm store matrices column by column, so elements 12 to 14, the
        // translation, land in m[3].
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) m[c][r] = static_cast<float>(n.matrix[c * 4 + r]);
        return m;
    }
    Mat4 m(1);
    if (n.translation.size() == 3) m = glm::translate(m, Vec3(n.translation[0], n.translation[1], n.translation[2]));
    // glTF stores a rotation as x, y, z, w while the constructor takes w first. It is normalised
    // because a quaternion of another length would not give a pure rotation.
    if (n.rotation.size() == 4)
        m *= glm::mat4_cast(glm::normalize(Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                                static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]))));
    if (n.scale.size() == 3) m = glm::scale(m, Vec3(n.scale[0], n.scale[1], n.scale[2]));
    return m;
}

// Flattens the node tree into `out`: transforms are applied to the vertices, so the Model needs no
// nodes. A mesh named by two nodes is added twice, and both copies count towards the vertex limit.
class Builder {
public:
    // Keeps references only, so both models must outlive the builder.
    Builder(const tinygltf::Model& m, Model& out) : m_(m), out_(out) {}

    // Adds the node's mesh and then its children, depth first. `depth` is 0 for a scene's root, so
    // 33 levels (0 to 32) pass and the next fails.
    bool Node(int index, const Mat4& parent, int depth, std::string& why) {
        if (index < 0 || index >= static_cast<int>(m_.nodes.size())) {
            why = fmt::format("node {} does not exist", index);
            return false;
        }
        if (depth > kMaxNodeDepth) {
            why = fmt::format("nodes are nested more than {} deep (or contain themselves)", kMaxNodeDepth);
            return false;
        }
        const tinygltf::Node& n = m_.nodes[index];
        // The parent's matrix stands on the left: a point goes through the node's own transform
        // first, then through those of its ancestors.
        const Mat4 world = parent * NodeMatrix(n);
        // A node without a mesh has -1 here; it still passes its matrix on to its children.
        if (n.mesh >= 0) {
            if (n.mesh >= static_cast<int>(m_.meshes.size())) {
                why = fmt::format("node {} names mesh {}, which does not exist", index, n.mesh);
                return false;
            }
            for (const tinygltf::Primitive& p : m_.meshes[n.mesh].primitives)
                if (!Primitive(p, world, why)) return false;
        }
        for (int child : n.children)
            if (!Node(child, world, depth + 1, why)) return false;
        return true;
    }

private:
    // Appends one mesh part. Vertices go in before the indices are checked, so a failure can leave
    // out_ with vertices no triangle uses; that is harmless only because FromGltfText then
    // discards the model.
    bool Primitive(const tinygltf::Primitive& p, const Mat4& world, std::string& why) {
        // -1 stands for a mode that was not set, which is taken as triangles, glTF's default.
        if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) {
            why = "only triangle meshes are drawn";
            return false;
        }
        auto position = p.attributes.find("POSITION");
        if (position == p.attributes.end()) {
            why = "a mesh part has no POSITION";
            return false;
        }
        std::vector<float> xyz, rgba;
        if (!ReadFloats(m_, position->second, 3, xyz, why)) return false;
        const size_t count = xyz.size() / 3;
        // Counts what earlier parts have added, so many small parts cannot exceed the limit
        // together.
        if (out_.vertices.size() + count > kMaxVertices) {
            why = fmt::format("the model has more than {} vertices", kMaxVertices);
            return false;
        }
        // Stays white when the part names no material or one that does not exist, so the vertex
        // colours pass unchanged.
        Vec4 factor(1);
        if (p.material >= 0 && p.material < static_cast<int>(m_.materials.size())) {
            const auto& f = m_.materials[p.material].pbrMetallicRoughness.baseColorFactor;
            if (f.size() == 4) factor = Vec4(f[0], f[1], f[2], f[3]);
        }
        if (auto colour = p.attributes.find("COLOR_0"); colour != p.attributes.end()) {
            // A bad accessor index gives 0 here and is then read as three parts, so that
            // ReadFloats reports it as missing.
            const int components = colour->second >= 0 && colour->second < static_cast<int>(m_.accessors.size())
                                       ? tinygltf::GetNumComponentsInType(static_cast<uint32_t>(m_.accessors[colour->second].type))
                                       : 0;
            if (!ReadFloats(m_, colour->second, components == 4 ? 4 : 3, rgba, why)) return false;
            // The loop below takes colour i for vertex i, so a shorter list would be read past its
            // end.
            if (rgba.size() / (components == 4 ? 4 : 3) != count) {
                why = "a mesh part has a different number of colours than positions";
                return false;
            }
            if (components != 4) {
                // Widens RGB to RGBA with alpha 1, so the vertex loop can step by 4 in either
                // case.
                std::vector<float> four(count * 4, 1);
                for (size_t i = 0; i < count; ++i) std::copy_n(&rgba[i * 3], 3, &four[i * 4]);
                rgba = std::move(four);
            }
        }
        // The part's indices count from 0, the model's run through all parts. With 24 vertices
        // already present, triangle (0, 1, 2) is stored as (24, 26, 25): shifted by 24, with its
        // last two corners swapped to turn the winding.
        const uint32_t first = static_cast<uint32_t>(out_.vertices.size());
        for (size_t i = 0; i < count; ++i) {
            Vec3 v = Vec3(world * Vec4(xyz[i * 3], xyz[i * 3 + 1], xyz[i * 3 + 2], 1));
            // glTF is right-handed with the model's front along +Z, so its right side lies at -X;
            // the engine's +X is right: mirroring X keeps the model's left and right.
            v.x = -v.x;
            // Vertex colour and material factor multiply per channel: 0.5 and 0.5 give 0.25.
            const Vec4 c = rgba.empty() ? factor : Vec4(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]) * factor;
            out_.vertices.push_back({v, c});
        }
        std::vector<uint32_t> idx;
        if (p.indices >= 0) {
            if (!ReadIndices(m_, p.indices, idx, why)) return false;
        } else {
            // Without indices the vertices are used in the order they are stored, three to a
            // triangle.
            idx.resize(count);
            for (size_t i = 0; i < count; ++i) idx[i] = static_cast<uint32_t>(i);
        }
        // The final loop reads idx[i + 1] and idx[i + 2] for each i, so the count must be a
        // multiple of 3.
        if (idx.size() % 3 != 0) {
            why = "a mesh part's indices are not whole triangles";
            return false;
        }
        // Compared with this part's own count before `first` is added; afterwards a wrong index
        // could pass as a vertex of another part.
        for (uint32_t i : idx)
            if (i >= count) {
                why = fmt::format("a mesh part names vertex {} of its {}", i, count);
                return false;
            }
        // glTF's front faces are counter-clockwise as the viewer sees them (the mirroring keeps
        // that); the renderer's are clockwise.
        for (size_t i = 0; i < idx.size(); i += 3) out_.indices.insert(out_.indices.end(), {first + idx[i], first + idx[i + 2], first + idx[i + 1]});
        return true;
    }

    const tinygltf::Model& m_;
    Model& out_;
};

}  // namespace

// `name` becomes the model's name and starts every error message. The cheap checks on the raw text
// come first, so oversized or deeply nested input never reaches a parser.
std::shared_ptr<Model> Model::FromGltfText(std::string_view text, std::string name, std::string& error) {
    if (text.size() > kMaxFileBytes) {
        error = fmt::format("{}: the model is larger than {} MiB", name, kMaxFileBytes >> 20);
        return nullptr;
    }
    if (FirstTooDeep(text, kMaxJsonDepth) != std::string_view::npos) {
        error = fmt::format("{}: the model's JSON is nested more than {} deep", name, kMaxJsonDepth);
        return nullptr;
    }
    // Buffers must travel inside the file: a path could name anything on the machine.
    try {
        // A separate parse, made only to look at buffers and images before tinygltf acts on them.
        // rfind with position 0 tests just the start of the string, so "data:" further along does
        // not count. A buffer without a uri is left for tinygltf to judge.
        const nlohmann::json j = nlohmann::json::parse(text);
        if (const auto buffers = j.find("buffers"); buffers != j.end() && buffers->is_array())
            for (const auto& b : *buffers)
                if (b.is_object() && b.contains("uri") &&
                    (!b["uri"].is_string() || b["uri"].get<std::string>().rfind("data:", 0) != 0)) {
                    error = name + ": the model names an outside file; buffers must be embedded as data: URIs";
                    return nullptr;
                }
        if (j.contains("images")) {
            error = name + ": models carry no pictures: colour them with vertex colours or base colour factors";
            return nullptr;
        }
    } catch (const std::exception&) {
        // Not JSON: the reader below says why.
    }
    tinygltf::TinyGLTF loader;
    // The callbacks must be in place before the load below, as they decide what tinygltf can reach
    // outside the text.
    loader.SetFsCallbacks({&NoFile, &SamePath, &NoRead, &NoWrite, nullptr});
    loader.SetImageLoader(&NoImage, nullptr);
    tinygltf::Model gltf;
    std::string err, warn;
    bool ok = false;
    // An exception is turned into an ordinary error text; `ok` stays false and the branch below
    // reports it.
    try {
        ok = loader.LoadASCIIFromString(&gltf, &err, &warn, text.data(), static_cast<unsigned>(text.size()), "");
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        error = name + ": not a glTF model we can read: " + (err.empty() ? std::string("no reason given") : err);
        return nullptr;
    }
    auto model = std::make_shared<Model>();
    model->name = name;
    // A negative defaultScene means the file names none, so the first scene is used. Other scenes
    // are not read.
    int sceneIndex = gltf.defaultScene >= 0 ? gltf.defaultScene : 0;
    if (sceneIndex >= static_cast<int>(gltf.scenes.size())) {
        error = name + ": the model has no scene";
        return nullptr;
    }
    Builder builder(gltf, *model);
    std::string why;
    for (int node : gltf.scenes[sceneIndex].nodes)
        if (!builder.Node(node, Mat4(1), 0, why)) {
            error = name + ": " + why;
            return nullptr;
        }
    // Must come before the bounds: each index was checked against its part's vertices, so a list
    // that is not empty proves there is a first vertex for front().
    if (model->indices.empty()) {
        error = name + ": the model has no triangles";
        return nullptr;
    }
    // Starts from a real vertex, not from zero, which would pull the origin into the box: a model
    // spanning y 2..3 keeps 2..3. The positions are the final ones, transformed and mirrored.
    model->boundsMin = model->boundsMax = model->vertices.front().position;
    for (const Vertex& v : model->vertices) {
        model->boundsMin = glm::min(model->boundsMin, v.position);
        model->boundsMax = glm::max(model->boundsMax, v.position);
    }
    return model;
}

std::shared_ptr<Model> Model::FromFile(const std::filesystem::path& file, std::string& error) {
    std::error_code ec;
    // Asked before opening, so an oversized file is never read into memory. The error_code
    // overload reports a missing file through `ec` instead of throwing.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = file.string() + ": cannot be read";
        return nullptr;
    }
    if (size > kMaxFileBytes) {
        error = fmt::format("{}: the model is larger than {} MiB", file.string(), kMaxFileBytes >> 20);
        return nullptr;
    }
    // The comparison is exact, so ".GLTF" is refused too.
    if (file.extension() != ".gltf") {
        error = file.string() + ": a model is a .gltf file";
        return nullptr;
    }
    // Binary mode keeps the bytes as they are on disk, without newline translation.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        error = file.string() + ": cannot be read";
        return nullptr;
    }
    return FromGltfText(text.str(), file.string(), error);
}

}  // namespace vr
