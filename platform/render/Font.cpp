#include "platform/render/Font.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include <stb_truetype.h>

namespace vr {

static constexpr const char* kDefaultFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
static constexpr uint32_t kAdvanceCacheEnd = 0x530;

uint32_t NextCodepoint(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    auto continuation = [&](size_t k) { return k < s.size() && (byte(k) & 0xC0) == 0x80; };
    if (c < 0x80) { ++i; return c; }
    int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) { ++i; return 0xFFFD; }
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if (!continuation(i + k)) { i += k; return 0xFFFD; }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp;
}

std::shared_ptr<Font> Font::FromFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "font " + file.string() + " could not be opened";
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    f->name = file.filename().string();
    f->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (f->data.size() < 12 || stbtt_GetFontOffsetForIndex(f->data.data(), 0) < 0 ||
        !stbtt_InitFont(&info, f->data.data(), stbtt_GetFontOffsetForIndex(f->data.data(), 0))) {
        error = "font " + file.string() + " is not a TrueType font";
        return nullptr;
    }
    return f;
}

std::shared_ptr<Font> Font::Default(std::string* error) {
    static std::once_flag once;
    static std::shared_ptr<Font> font;
    static std::string why;
    std::call_once(once, [] { font = FromFile(kDefaultFontFile, why); });
    if (!font && error) *error = why + " (the fonts-dejavu-core package gives it; run scripts/setup)";
    return font;
}

void Font::BuildAdvances() const {
    advances_.assign(kAdvanceCacheEnd, 0.5f);
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) return;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float lineHeight = static_cast<float>(ascent - descent + gap);
    if (lineHeight <= 0) return;
    for (uint32_t cp = 0; cp < kAdvanceCacheEnd; ++cp) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(cp), &advance, &bearing);
        advances_[cp] = advance / lineHeight;
    }
}

float Font::Advance(uint32_t cp) const {
    if (advances_.empty()) BuildAdvances();
    if (cp < kAdvanceCacheEnd) return advances_[cp];
    if (cp == 0x2026) return 3 * advances_['.'];
    return advances_['?'];
}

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

}  // namespace vr
