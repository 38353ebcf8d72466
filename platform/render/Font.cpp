/*
 * Loads a font through FreeType, measures text and draws single glyphs into coverage bitmaps.
 * Loading fully checks a face before the font keeps it, so the other methods only test for a
 * missing face and then fall back or fail. Measuring works in fractions of a line height from a
 * table built on first use, while drawing works in pixels and resizes the shared face as needed.
 * Multiplying a measured width by LineHeightPixels gives pixels at that size.
 */
#include "platform/render/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H

#include <mutex>

#include "platform/base/FileBytes.h"

namespace vr {

static constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// One past the last codepoint with its own cached advance. It must stay above '.' and '?', whose
// entries stand in for characters beyond the table.
static constexpr uint32_t kAdvanceCacheEnd = 0x530;

// One FreeType library per font: faces of one library must not be used from two threads at
// once, and fonts are loaded on whatever thread loads content.
struct Font::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int sizedFor = 0;  // the pixel height the face is set to, 0 for none yet
    // The face goes first because closing the library also destroys its faces. The null checks let
    // a load that failed halfway clean up through here.
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
    // Font units from the top of the tallest glyph to the bottom of the deepest one, and with
    // the gap between lines.
    float AscentPlusDescent() const { return static_cast<float>(face->ascender - face->descender); }
    float LineUnits() const { return static_cast<float>(face->height); }
    bool SizeFor(int pixelHeight) {
        if (sizedFor == pixelHeight) return true;
        // Ascent + descent gets the pixel height (not the em square), as text layout expects.
        FT_Size_RequestRec request{};
        request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
        // FreeType takes sizes in 26.6 fixed point, so 40 pixels is passed as 2560. The width
        // stays 0, which makes it scale along with the height.
        request.height = static_cast<FT_Long>(pixelHeight) * 64;
        if (FT_Request_Size(face, &request) != 0) return false;
        // Recorded only after success, so a refused size is not mistaken for the current one.
        sizedFor = pixelHeight;
        return true;
    }
};

// Decodes the UTF-8 character at `i` and moves `i` past it; `i` must be below the size. Malformed
// input gives U+FFFD and still advances at least one byte, so a caller's loop ends.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    auto continuation = [&](size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
    if (c < 0x80) { ++i; return c; }
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) { ++i; return 0xFFFD; }
    // Keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three continuation
    // bytes. For C3 A9, 0xC3 leaves 3, and (3 << 6) | 0x29 gives U+00E9.
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        // Skips the lead and the good continuation bytes but not the offending one, which may
        // start a valid character and is decoded next.
        if (!continuation(i + k)) { i += k; return 0xFFFD; }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// Returns null with `error` set on any failure; the partly opened face is then released by its
// destructor.
std::shared_ptr<Font> Font::FromFile(const std::filesystem::path& file, std::string& error) {
    std::string bytes, why;
    if (!ReadFileBytes(file, kMaxFileBytes, bytes, why)) {
        error = "font " + file.string() + " could not be read: " + why;
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    f->name = file.filename().string();
    f->data.assign(bytes.begin(), bytes.end());
    auto face = std::make_shared<Face>();
    auto refuse = [&](const std::string& reason) {
        error = "font " + file.string() + " " + reason;
        return nullptr;
    };
    if (FT_Init_FreeType(&face->library) != 0) return refuse("could not be read: FreeType could not start");
    // FreeType reads the bytes in place: they live in `data` as long as the font.
    if (f->data.empty() ||
        FT_New_Memory_Face(face->library, f->data.data(), static_cast<FT_Long>(f->data.size()), 0, &face->face) != 0)
        return refuse("is not a TrueType or OpenType font that can be read");
    // Ascent plus descent and the line height are divisors later on, so a face where either is not
    // positive is turned away here.
    if (!FT_IS_SCALABLE(face->face) || face->face->num_glyphs <= 0 || face->face->units_per_EM == 0 ||
        face->face->ascender - face->face->descender <= 0 || face->face->height <= 0)
        return refuse("has no usable outlines or line metrics");
    // Glyph lookups pass Unicode codepoints, so they need this character map selected.
    if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0) return refuse("has no Unicode character map");
    if (!face->SizeFor(40)) return refuse("cannot be drawn at text sizes");
    f->face_ = std::move(face);
    return f;
}

// Loads once per process and keeps the outcome, failure included: later calls do not retry but
// still report the same reason.
std::shared_ptr<Font> Font::Default(std::string* error) {
    static std::once_flag once;
    static std::shared_ptr<Font> font;
    static std::string why;
    std::call_once(once, [] { font = FromFile(kDefaultFontFile, why); });
    if (!font && error) *error = why + " (the fonts-dejavu-core package gives it; run scripts/setup)";
    return font;
}

void Font::BuildAdvances() const {
    // Filling the table first marks it as built even without a face, and leaves half a line height
    // for any glyph whose advance cannot be read.
    advances_.assign(kAdvanceCacheEnd, 0.5f);
    if (!face_) return;
    const float lineUnits = face_->LineUnits();
    for (uint32_t cp = 0; cp < kAdvanceCacheEnd; ++cp) {
        FT_Fixed advance = 0;
        const FT_UInt glyph = FT_Get_Char_Index(face_->face, cp);
        // Unscaled advances are in font units, so the table does not depend on the size the face
        // was last set to.
        if (FT_Get_Advance(face_->face, glyph, FT_LOAD_NO_SCALE, &advance) == 0 && advance >= 0)
            advances_[cp] = static_cast<float>(advance) / lineUnits;
    }
}

float Font::Advance(uint32_t cp) const {
    if (advances_.empty()) BuildAdvances();
    if (cp < kAdvanceCacheEnd) return advances_[cp];
    // The ellipsis lies beyond the table and is measured as three full stops.
    if (cp == 0x2026) return 3 * advances_['.'];
    return advances_['?'];
}

// The result is in line heights. The first line counts 1 and each further one adds `lineSpacing`:
// three lines at 1.2 give 3.4. Empty text measures 0 by 1, and a trailing newline adds a line.
Vec2 Font::Measure(std::string_view text, float lineSpacing) const {
    float widest = 0, line = 0;
    int lines = 1;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
            continue;
        }
        line += Advance(cp);
    }
    widest = std::max(widest, line);
    return {widest, 1 + (lines - 1) * lineSpacing};
}

// `out` is cleared first and filled only once every check has passed, so a false return leaves it
// empty. A character the font lacks maps to glyph 0, the font's own missing-glyph shape, and is
// drawn as that.
bool Font::DrawGlyph(uint32_t codepoint, int pixelHeight, GlyphBitmap& out) const {
    out = {};
    if (!face_ || pixelHeight <= 0 || !face_->SizeFor(pixelHeight)) return false;
    FT_Face face = face_->face;
    const FT_UInt glyph = FT_Get_Char_Index(face, codepoint);
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    // A damaged outline (or a font whose sizes are out of proportion) can claim a glyph far
    // larger than the size asked for: measure it before FreeType draws it into a bitmap that big.
    const long limit = 4L * pixelHeight * 64;  // 26.6 fixed point
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_BBox box;
    // The control box encloses all the outline's points, so it is at least as large as the shape
    // and cheap to get. At 20 pixels the limit is 5120 units, or 80 pixels a side.
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    if (box.xMax - box.xMin > limit || box.yMax - box.yMin > limit) return false;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& b = face->glyph->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    if (b.width > static_cast<unsigned>(4 * pixelHeight) || b.rows > static_cast<unsigned>(4 * pixelHeight)) return false;
    out.width = static_cast<int>(b.width);
    out.height = static_cast<int>(b.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.coverage.resize(static_cast<size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        // Rows are copied top first and without padding. A negative pitch means the bottom row
        // comes first in memory, so the row index is flipped.
        const unsigned char* row = b.pitch >= 0 ? b.buffer + static_cast<ptrdiff_t>(y) * b.pitch
                                                : b.buffer + static_cast<ptrdiff_t>(out.height - 1 - y) * -b.pitch;
        std::copy(row, row + out.width, out.coverage.begin() + static_cast<ptrdiff_t>(y) * out.width);
    }
    return true;
}

// Distance from the top of the line to the baseline. With an ascender of 800 and a descender of
// -200, 40 pixels give 32.
float Font::AscentPixels(int pixelHeight) const {
    if (!face_) return static_cast<float>(pixelHeight);
    return pixelHeight * face_->face->ascender / face_->AscentPlusDescent();
}

float Font::LineHeightPixels(int pixelHeight) const {
    if (!face_) return static_cast<float>(pixelHeight);
    return pixelHeight * face_->LineUnits() / face_->AscentPlusDescent();
}

}  // namespace vr
