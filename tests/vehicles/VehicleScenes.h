#pragma once
// Small scenes for the rocket, bazooka, launcher and machine tests: a stand-in blast, its visible
// part and counting helpers.

#include <string>
#include <string_view>

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "tests/support/TestEngine.h"

namespace vr::test {

// A stand-in blast: an object tagged "Explotion" with a trigger sphere of `radius` metres (what
// the machines and point awards react to), and its visible part without any behaviour.
inline void WriteBlastTemplates(TestEngine& t, float radius = 2) {
    t.WriteTemplate("templates/Blast.json",
                    R"({"object": {"name": "Blast", "tag": "Explotion", "components": [
                        {"type": "SphereCollider", "fields": {"isTrigger": true, "radius": )" +
                        std::to_string(radius) + "}}]}}");
    t.WriteTemplate("templates/BlastLook.json", R"({"object": {"name": "BlastLook"}})");
}

// Objects named `name` that are not going.
inline int Count(const Scene& scene, std::string_view name) {
    int n = 0;
    for (const auto& o : scene.objects()) n += o->name == name && !o->destroying();
    return n;
}

// The first object named `name` that is not going, or null.
inline GameObject* Live(const Scene& scene, std::string_view name) {
    for (const auto& o : scene.objects())
        if (o->name == name && !o->destroying()) return o.get();
    return nullptr;
}

// Runs frames of 1/60 s to `seconds` from now: an object `name` is still there 0.05 s before that
// moment, and none is left 0.05 s after it.
inline void ExpectGoneAfter(TestEngine& t, std::string_view name, double seconds) {
    t.RunSeconds(seconds - 0.05);
    EXPECT_NE(Live(t.scene(), name), nullptr) << name << " before " << seconds << " s";
    t.RunSeconds(0.1);
    EXPECT_EQ(Live(t.scene(), name), nullptr) << name << " after " << seconds << " s";
}

}  // namespace vr::test
