/*
 * Turns PNG or JPEG files, or ready-made pixels, into shared RGBA8 textures. FromFile reads the
 * bytes under a size limit, chooses the decoder by the leading bytes and not by the file's
 * extension, and gives it a fresh Texture to fill. Both decoders read the header, check the
 * picture's size, and only then allocate and decode. A Texture left half filled by a failed decode
 * is dropped, because FromFile then returns null.
 */
#include "platform/render/Texture.h"

#include <png.h>
#include <turbojpeg.h>

#include <climits>
#include <cstring>

#include "platform/base/FileBytes.h"

namespace vr {

namespace {

// Decoders that check their input: libpng and libjpeg-turbo are made for files from anywhere
// (stb_image, which came before, is not, and wrote past a table on a damaged JPEG).

bool SizeAllowed(unsigned width, unsigned height, std::string& error) {
    // A negative side from the JPEG header, cast to unsigned by the caller, becomes a huge number
    // and is refused here too. The largest picture let through, 8192 x 8192, takes 268435456 bytes
    // as RGBA.
    if (width == 0 || height == 0 || width > unsigned(Texture::kMaxSide) || height > unsigned(Texture::kMaxSide)) {
        error = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels; at most " +
                std::to_string(Texture::kMaxSide) + " on a side are allowed";
        return false;
    }
    return true;
}

bool DecodePng(const std::string& bytes, Texture& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng wants the structure zeroed with its version set before the first call, and refuses it
    // otherwise.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("is not a PNG picture that can be read: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // The header says how much memory the pixels take: check it before decoding.
    if (!SizeAllowed(image.width, image.height, error)) {
        png_image_free(&image);
        return false;
    }
    // The first call filled in the file's own format; asking for RGBA here makes PNG_IMAGE_SIZE
    // count 4 bytes per pixel, so 3 x 2 pixels give 24. It must come before the resize and the
    // read.
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        error = std::string("is a damaged PNG picture: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // The finishing read releases libpng's own data itself, so this path frees nothing.
    return true;
}

bool DecodeJpeg(const std::string& bytes, Texture& out, std::string& error) {
    tjhandle decoder = tjInitDecompress();
    if (!decoder) {
        error = "could not be read: the JPEG decoder could not start";
        return false;
    }
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // Each later step runs only while `ok` holds, so the first error text is kept and every path
    // from here reaches the one tjDestroy.
    bool ok = tjDecompressHeader3(decoder, data, size, &width, &height, &subsampling, &colorspace) == 0;
    if (!ok) error = std::string("is not a JPEG picture that can be read: ") + tjGetErrorStr2(decoder);
    ok = ok && SizeAllowed(static_cast<unsigned>(width), static_cast<unsigned>(height), error);
    if (ok) {
        out.width = width;
        out.height = height;
        out.pixels.resize(static_cast<size_t>(width) * height * 4);
        ok = tjDecompress2(decoder, data, size, out.pixels.data(), width, 0, height, TJPF_RGBA, TJFLAG_ACCURATEDCT) == 0;
        if (!ok) error = std::string("is a damaged JPEG picture: ") + tjGetErrorStr2(decoder);
    }
    tjDestroy(decoder);
    return ok;
}

}  // namespace

std::shared_ptr<Texture> Texture::FromFile(const std::filesystem::path& file, std::string& error) {
    std::string bytes, why;
    if (!ReadFileBytes(file, kMaxFileBytes, bytes, why)) {
        error = "picture " + file.string() + " could not be read: " + why;
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->name = file.filename().string();
    static constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const bool png = bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0;
    // The casts matter where char is signed: a byte 0xff would otherwise compare as -1 and never
    // match.
    const bool jpeg = bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xff &&
                      static_cast<unsigned char>(bytes[1]) == 0xd8 && static_cast<unsigned char>(bytes[2]) == 0xff;
    if (!png && !jpeg) {
        error = "picture " + file.string() + " is neither a PNG nor a JPEG picture";
        return nullptr;
    }
    if (!(png ? DecodePng(bytes, *t, why) : DecodeJpeg(bytes, *t, why))) {
        // The decoders word `why` as the end of a sentence: "picture a.png is 9000 x 10 pixels; at
        // most 8192 on a side are allowed".
        error = "picture " + file.string() + " " + why;
        return nullptr;
    }
    return t;
}

std::shared_ptr<Texture> Texture::FromPixels(std::string name, int width, int height, std::vector<uint8_t> rgba) {
    // The buffer must fit exactly: 2 x 3 pixels need 24 bytes. The cast comes first so that the
    // product is computed in size_t, not int.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return nullptr;
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->width = width;
    t->height = height;
    t->pixels = std::move(rgba);
    return t;
}

}  // namespace vr
