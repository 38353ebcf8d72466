#include "platform/ui/Gui.h"

#include "platform/scene/Engine.h"
#include "platform/ui/CanvasGroup.h"

namespace vr {

namespace Gui {

namespace {
// What the overlay keeps for the whole run (Engine::Keep): the labels of the frame being built
// and of the last frame drawn.
struct Labels {
    std::vector<LabelEntry> pending, last;
};
Labels& LabelsOf(Engine& engine) { return engine.Keep<Labels>(); }
}  // namespace

void Label(Engine& engine, const Rect& rect, std::string_view text) { Label(engine, rect, text, Color{}, 16); }

void Label(Engine& engine, const Rect& rect, std::string_view text, const Color& color, float fontSize) {
    auto& labels = LabelsOf(engine).pending;
    // Labels are capped so that a component calling this in a loop cannot grow the list without end.
    if (labels.size() >= 4096) return;
    labels.push_back({rect, std::string(text), color, fontSize > 1 ? fontSize : 1});
}

const std::vector<LabelEntry>& PendingLabels(Engine& engine) { return LabelsOf(engine).pending; }
const std::vector<LabelEntry>& LastFrameLabels(Engine& engine) { return LabelsOf(engine).last; }

void EndFrameLabels(Engine& engine) {
    Labels& labels = LabelsOf(engine);
    labels.last.swap(labels.pending);
    labels.pending.clear();
}

}  // namespace Gui

Rect WidgetRect(const Vec2& anchor, const Vec2& position, const Vec2& size, int screenWidth, int screenHeight) {
    const float cx = anchor.x * screenWidth + position.x;
    const float cy = anchor.y * screenHeight + position.y;
    return {cx - size.x * 0.5f, cy - size.y * 0.5f, size.x, size.y};
}

float CanvasAlpha(const GameObject& object) {
    float alpha = 1;
    for (const GameObject* o = &object; o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && g->IsLive()) alpha *= g->alpha;
    return alpha < 0 ? 0 : alpha;
}

}  // namespace vr
