#pragma once
// The screen overlay as the renderer sees it: rectangles, pictures and text blocks in screen
// pixels, painted over each view (into each eye in stereo). The renderer knows nothing of the
// widgets that make them: a scene system that is an OverlaySource (the ui's) paints them, in
// order, each time a view is drawn.
//
// Screen coordinates are pixels of the window (App::screenWidth x App::screenHeight), x to the
// right and y down from the top-left corner.

#include <string_view>

#include "platform/base/Math.h"

namespace vr {

class Font;
class Texture;
enum class TextAnchor;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // pixels: left, top, width, height
    bool operator==(const Rect&) const = default;
};

// What a renderer offers the overlay's painter. Calls are drawn in the order made.
class OverlayPainter {
public:
    virtual ~OverlayPainter() = default;
    // A plain rectangle of `color` (alpha blended); runs of these share one draw call.
    virtual void FillRect(const Rect& rect, const Color& color) = 0;
    // `texture` stretched over `rect`, tinted by `color` (null texture: a plain rectangle).
    virtual void Image(const Rect& rect, const Color& color, const Texture* texture) = 0;
    // `text` (UTF-8, '\n' breaks lines) in `font` (null: DejaVu Sans), lines `pixelSize` high,
    // placed at `anchor` of `rect` and clipped to it.
    virtual void Text(const Font* font, std::string_view text, const Rect& rect, float pixelSize, TextAnchor anchor,
                      const Color& color) = 0;
};

// A scene system that paints the overlay (called by the renderer while it draws a frame).
class OverlaySource {
public:
    virtual ~OverlaySource() = default;
    virtual void PaintOverlay(OverlayPainter& painter, int screenWidth, int screenHeight) = 0;
};

}  // namespace vr
