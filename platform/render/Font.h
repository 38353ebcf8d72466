#pragma once
// A TrueType (or OpenType) font for 3D texts, labels and the overlay, read by FreeType, which
// checks every table against the file (a truncated or damaged font is refused or draws what it
// can, never reads past the file). Asset kind "font": a .ttf file of the content
// ("fonts/Title.ttf"); where none is named, DejaVu Sans from the system's fonts-dejavu-core is
// used. Text is UTF-8; the glyphs drawn are Latin, Latin-1, Cyrillic and general punctuation
// (others show as '?').
//
// Layout is plain CPU work shared by every text drawer: lines break at '\n' only; sizes are in
// "line units" (one line is 1.0 high, lineSpacing multiplies it).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Assets.h"

namespace vr {

class Font {
public:
    std::string name;
    std::vector<uint8_t> data;  // the .ttf file
    // Renderer-owned glyph atlas (built on first draw). Not for game code.
    mutable std::shared_ptr<void> atlas;

    // Reads a font file of at most kMaxFileBytes; null with the reason in `error`.
    static std::shared_ptr<Font> FromFile(const std::filesystem::path& file, std::string& error);
    static constexpr size_t kMaxFileBytes = 32u << 20;
    // DejaVu Sans from the system (loaded once). Null, with the reason logged by the caller,
    // when the font package is missing.
    static std::shared_ptr<Font> Default(std::string* error = nullptr);

    // Horizontal advance of one code point in line units (0 for an unknown font state).
    float Advance(uint32_t codepoint) const;
    // Widest line and number of lines of `text`, in line units.
    Vec2 Measure(std::string_view text, float lineSpacing = 1) const;

    // A glyph drawn for the renderer's atlas: `width` x `height` coverage bytes, top row first,
    // placed `left` pixels right of the pen and `top` pixels above the baseline.
    struct GlyphBitmap {
        int width = 0, height = 0;
        int left = 0, top = 0;
        std::vector<uint8_t> coverage;
    };
    // Draws `codepoint` at a size where ascent + descent is `pixelHeight` pixels (the font's
    // missing-glyph box for a code point it lacks). False when the font cannot draw it.
    bool DrawGlyph(uint32_t codepoint, int pixelHeight, GlyphBitmap& out) const;
    // Ascent, and ascent + descent + line gap, in pixels at that size.
    float AscentPixels(int pixelHeight) const;
    float LineHeightPixels(int pixelHeight) const;

private:
    struct Face;
    std::shared_ptr<Face> face_;           // FreeType's reading of `data`
    mutable std::vector<float> advances_;  // code point -> advance cache for 0..0x52F
    void BuildAdvances() const;
};

// Decodes one UTF-8 code point at `i` and moves `i` past it; malformed bytes give U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

template <>
struct AssetTraits<Font> {
    static constexpr const char* kind = "font";
    static std::shared_ptr<Font> Load(Assets&, const std::filesystem::path& file, std::string& error) {
        return Font::FromFile(file, error);
    }
};

}  // namespace vr
