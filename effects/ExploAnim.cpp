/*
 * Animates a fireball through material values computed afresh each frame. Start books the removal
 * and finds the renderer; Update advances two clocks, derives the colour weights from game time
 * and writes all three properties.
 */
#include "effects/ExploAnim.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/TemplateCopy.h"

namespace vr {

void ExploAnim::Describe(TypeBuilder<ExploAnim>& t) {
    t.Field("ramptime", &ExploAnim::ramptime, "seconds of glow, grows by the frame time; shown as _Range.x");
    t.Field("alphatime", &ExploAnim::alphatime, "the fireball's cut-off, falls by half the frame time; shown as _ClipRange");
    t.Field("loopduration", &ExploAnim::loopduration, "seconds per cycle of the three colours; must be above 0");
    t.Check([](const ExploAnim& a, std::vector<std::string>& doubts) {
        // Written as a negated comparison so that a NaN is reported too, along with 0 and negative
        // values.
        if (!(a.loopduration > 0))
            doubts.push_back("loopduration is " + std::to_string(a.loopduration) +
                             ": the fireball's colours are not finite; set it above 0");
    });
}

void ExploAnim::Start() {
    // Booked before the renderer is looked up, so the object goes away on time even without one.
    scene().Destroy(&gameObject(), kLifetime);
    renderer_ = gameObject().GetComponent<MeshRenderer>();
    if (!renderer_.alive())
        LogOnce(*this, "renderer", Component::Describe() + ": no MeshRenderer on its object; the fireball is not drawn");
}

void ExploAnim::Update() {
    const float dt = engine().time.deltaTime;
    ramptime += dt;
    alphatime += -0.5f * dt;

    // In single precision, with the constants rounded to float as the shader's designer had them.
    constexpr float kTwoPi = 6.2831855f;
    // Game time, not the fireball's age, sets the phase: two fireballs with the same
    // `loopduration` show the same weights at the same moment.
    const float t = static_cast<float>(engine().time.time) / loopduration;
    float a = std::sin(kTwoPi * t);
    float b = std::sin(kTwoPi * (t + 0.33333334f));
    float c = std::sin(kTwoPi * (t + 0.6666667f));
    a = 0.5f * a + 0.25f;
    b = 0.5f * b + 0.25f;
    c = 0.5f * c + 0.25f;
    const float sum = a + b + c;

    MeshRenderer* renderer = renderer_.TryGet();
    if (!renderer) return;
    Material& material = renderer->material();
    // The sines cancel, so the sum stays near 0.75 and the weights add up to 1. At t = 0 they are
    // about 0.33, 0.91 and -0.24: a weight can be negative.
    material.SetVector("_ChannelFactor", Vec4(a / sum, b / sum, c / sum, 0));
    material.SetVector("_Range", Vec4(ramptime, 0.2f, 0, 0));
    material.SetFloat("_ClipRange", alphatime);
}

}  // namespace vr
