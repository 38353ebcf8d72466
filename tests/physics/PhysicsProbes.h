#pragma once
// Small components for the physics and navigation tests.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace vr::test {

// Records every trigger report it gets as "Enter B#1 solid" (kind, the other object, which of
// its colliders, whether it is a trigger) with the physics step it came in.
class TriggerProbe : public Component {
    VR_COMPONENT(TriggerProbe)
public:
    struct Report {
        std::string text;
        int step;
    };
    std::vector<Report> reports;
    int steps = 0;
    static inline int allReports = 0;  // every probe's, for reports that come to objects going away
    // What to do to the other collider on enter: "", "disable", "throw".
    std::string onEnter;

    void FixedUpdate() override { ++steps; }
    void OnTriggerEnter(Collider& other) override {
        Note("Enter", other);
        if (onEnter == "disable") other.SetEnabled(false);
        if (onEnter == "throw") throw MissingReference("probe reads a missing reference");
    }
    void OnTriggerStay(Collider& other) override { Note("Stay", other); }
    void OnTriggerExit(Collider& other) override { Note("Exit", other); }

    // Reports of `step` only, in order.
    std::vector<std::string> At(int step) const {
        std::vector<std::string> out;
        for (const auto& r : reports)
            if (r.step == step) out.push_back(r.text);
        return out;
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& r : reports) n += r.text.rfind(prefix, 0) == 0;
        return n;
    }

private:
    void Note(const char* kind, Collider& other) {
        ++allReports;
        const auto colliders = other.gameObject().GetComponents<Collider>();
        int index = 0;
        for (size_t i = 0; i < colliders.size(); ++i)
            if (colliders[i] == &other) index = static_cast<int>(i) + 1;
        reports.push_back({std::string(kind) + " " + other.gameObject().name + "#" + std::to_string(index) +
                               (other.isTrigger ? " trigger" : " solid"),
                           steps});
    }
};

inline void TriggerProbe::Describe(TypeBuilder<TriggerProbe>& t) { t.Field("onEnter", &TriggerProbe::onEnter); }

inline void RegisterPhysicsProbes() { Registry::Global().Add<TriggerProbe>(); }

// Where the ray from `origin` along unit `direction` first enters `collider` within `length`
// metres, found with nothing but ClosestPoint: step by the distance to the shape (never past its
// surface) until it is reached. -1 for a miss, and for a collider that holds the origin.
// `approach` gets the nearest the ray came.
inline float TraceInto(const Collider& collider, Vec3 origin, Vec3 direction, float length, float& approach) {
    float t = 0;
    approach = kInfinity;
    for (int i = 0; i < 20000 && t <= length; ++i) {
        const Vec3 p = origin + direction * t;
        const float gap = glm::length(collider.ClosestPoint(p) - p);
        approach = std::min(approach, gap);
        if (gap < 1e-5f) return i == 0 ? -1 : t;
        t += gap;
    }
    return -1;
}

// The collider the march meets first among `colliders` on a layer in `mask` (null for none):
// `nearest` gets its distance, `grazing` the nearest any missed collider came to the ray.
inline const Collider* MarchNearest(const std::vector<Collider*>& colliders, Vec3 origin, Vec3 direction, float length,
                                    uint32_t mask, float& nearest, float& grazing) {
    nearest = grazing = kInfinity;
    const Collider* marched = nullptr;
    for (const Collider* c : colliders) {
        if (!(LayerBit(c->gameObject().layer) & mask)) continue;
        float approach;
        const float d = TraceInto(*c, origin, direction, length, approach);
        if (d >= 0 && d < nearest) {
            nearest = d;
            marched = c;
        }
        if (d < 0) grazing = std::min(grazing, approach);
    }
    return marched;
}

}  // namespace vr::test
