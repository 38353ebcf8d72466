#pragma once
// The screen overlay's shared pieces: screen rectangles, immediate labels, and where overlay
// widgets (UiText, UiImage, Slider) sit.
//
// Screen coordinates are pixels of the window (App::screenWidth x App::screenHeight), x to the
// right and y down from the top-left corner. In stereo mode the overlay is drawn into each eye.
//
// Immediate labels: a component calls Gui::Label inside its OnGUI hook, every frame it wants the
// label shown (OnGUI runs once per frame, just before drawing):
//
//     void Loader::OnGUI() {
//         Gui::Label(engine(), {10, 10, float(engine().app.screenWidth - 10), 20}, notice);
//     }

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/render/Overlay.h"

namespace vr {

class Engine;
class GameObject;

namespace Gui {

// Shows `text` (UTF-8, '\n' breaks lines) in white, 16 px lines, top-left in `rect`, clipped
// to it, for this frame. Outside OnGUI it shows in this frame's drawing too.
void Label(Engine& engine, const Rect& rect, std::string_view text);
void Label(Engine& engine, const Rect& rect, std::string_view text, const Color& color, float fontSize);

struct LabelEntry {
    Rect rect;
    std::string text;
    Color color;
    float fontSize;
};
// The labels of the frame being built, and those of the last frame drawn (tests read these).
const std::vector<LabelEntry>& PendingLabels(Engine& engine);
const std::vector<LabelEntry>& LastFrameLabels(Engine& engine);
// Makes the frame's labels the ones drawn and starts a new frame (the ui system does this in
// the rendering phase).
void EndFrameLabels(Engine& engine);

}  // namespace Gui

// Where an overlay widget sits: `anchor` is a point of the screen as fractions (0, 0 top-left;
// 1, 1 bottom-right), `position` a pixel offset from it, and the widget's `size` in pixels is
// centred there.
Rect WidgetRect(const Vec2& anchor, const Vec2& position, const Vec2& size, int screenWidth, int screenHeight);

// The product of the `alpha` of every live CanvasGroup on `object` and its parents (1 without).
float CanvasAlpha(const GameObject& object);

}  // namespace vr
