#pragma once
// Small components for the physics and navigation tests.

#include <string>
#include <vector>

#include "platform/physics/Collider.h"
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

}  // namespace vr::test
