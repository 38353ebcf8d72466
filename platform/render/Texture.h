#pragma once
// A picture for sprites, images and materials: a PNG or JPEG file of the content, decoded to
// RGBA8 when it is loaded (headless runs too, so a bad file is reported at load time) by libpng
// and libjpeg-turbo. The GPU copy is made by the renderer on first draw.
//
// Asset kind "texture"; a field of type Asset<Texture> names the file: "textures/marker.png".

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Assets.h"

namespace vr {

class Texture {
public:
    std::string name;              // the asset path, for log lines
    int width = 0, height = 0;     // pixels
    std::vector<uint8_t> pixels;   // width * height * 4 bytes, RGBA, top row first
    // Renderer-owned GPU name (0 until first drawn). Not for game code.
    mutable unsigned gpuName = 0;
    mutable unsigned gpuContext = 0;  // which GL context made gpuName

    // Decodes `file`; null with the reason in `error`. Files over kMaxFileBytes and pictures over
    // kMaxSide pixels on a side are refused before decoding (a small damaged file can claim a
    // huge picture).
    static std::shared_ptr<Texture> FromFile(const std::filesystem::path& file, std::string& error);
    static constexpr size_t kMaxFileBytes = 64u << 20;
    static constexpr int kMaxSide = 8192;
    // A texture from raw RGBA8 pixels (tests, generated pictures).
    static std::shared_ptr<Texture> FromPixels(std::string name, int width, int height, std::vector<uint8_t> rgba);
};

template <>
struct AssetTraits<Texture> {
    static constexpr const char* kind = "texture";
    static std::shared_ptr<Texture> Load(Assets&, const std::filesystem::path& file, std::string& error) {
        return Texture::FromFile(file, error);
    }
};

}  // namespace vr
