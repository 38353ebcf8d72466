#pragma once
// A subsystem that lives with one running scene (physics, navigation, animation, audio,
// rendering). The engine makes one of each registered kind for every scene it loads and calls
// it at its moments of the frame, in the order the kinds were registered. Systems find their
// components themselves (a collider adds itself to the physics system in OnEnable, for example).

#include <algorithm>
#include <vector>

namespace vr {

class Scene;

class SceneSystem {
public:
    explicit SceneSystem(Scene& scene) : scene_(scene) {}
    virtual ~SceneSystem() = default;
    Scene& scene() const { return scene_; }

    // After the scene file is loaded and its objects are awake, before the first frame
    // (a navigation mesh is built here).
    virtual void OnSceneReady() {}
    // One physics step of `dt` seconds, after the FixedUpdate hooks: simulate, report triggers.
    virtual void PhysicsStep(float dt) {}
    // After the Update hooks of the frame (agents move, animations and sounds advance).
    virtual void AfterUpdate(float dt) {}
    // The labels and rendering phase of the frame.
    virtual void Render() {}
    // Before the scene's objects are torn down (scene replaced or game ending).
    virtual void OnSceneEnd() {}

private:
    Scene& scene_;
};

// A system's list of the live components of one kind: a component joins in OnEnable and leaves
// in OnDisable. Nothing happens when its scene has no such system (the template store).
//
//     void Light::OnEnable() { JoinSystemList(this, &RenderSystem::lights); }
template <typename System, typename T>
void JoinSystemList(T* component, std::vector<T*> System::*list) {
    if (auto* system = component->scene().template GetSystem<System>()) {
        auto& v = system->*list;
        if (std::find(v.begin(), v.end(), component) == v.end()) v.push_back(component);
    }
}

template <typename System, typename T>
void LeaveSystemList(T* component, std::vector<T*> System::*list) {
    if (auto* system = component->scene().template GetSystem<System>()) {
        auto& v = system->*list;
        v.erase(std::remove(v.begin(), v.end(), component), v.end());
    }
}

}  // namespace vr
