#include "platform/render/Texture.h"

#include <stb_image.h>

namespace vr {

std::shared_ptr<Texture> Texture::FromFile(const std::filesystem::path& file, std::string& error) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    if (!data) {
        error = "picture " + file.string() + " could not be read: " + stbi_failure_reason();
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->name = file.filename().string();
    t->width = w;
    t->height = h;
    t->pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return t;
}

std::shared_ptr<Texture> Texture::FromPixels(std::string name, int width, int height, std::vector<uint8_t> rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return nullptr;
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->width = width;
    t->height = height;
    t->pixels = std::move(rgba);
    return t;
}

}  // namespace vr
