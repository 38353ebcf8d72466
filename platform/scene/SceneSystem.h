#pragma once
// A subsystem that lives with one running scene (physics, navigation, animation, audio,
// rendering). The engine makes one of each registered kind for every scene it loads and calls
// it at its moments of the frame, in the order the kinds were registered. Systems find their
// components themselves (a collider adds itself to the physics system in OnEnable, for example).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/scene/Component.h"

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

// A system's list of the live components of one kind (T derives from Component), in the order
// they joined: the order they are drawn, heard and advanced in. Each member knows its place in
// the list, so joining and leaving cost the same with ten members as with ten thousand (a horde
// loaded or torn down is not a search per component): one that leaves leaves a gap, and the
// gaps are closed, order kept, the next time the list is read. Read it like a vector.
template <typename T>
class SystemList {
public:
    using const_iterator = typename std::vector<T*>::const_iterator;
    const std::vector<T*>& members() const {
        if (gaps_) CloseGaps();
        return members_;
    }
    const_iterator begin() const { return members().begin(); }
    const_iterator end() const { return members().end(); }
    size_t size() const { return members().size(); }
    bool empty() const { return members().empty(); }
    T* operator[](size_t i) const { return members()[i]; }

    // Adds `component` at the end; nothing when it is a member already.
    void Join(T* component);
    // Takes `component` out; nothing when it is not a member.
    void Leave(T* component);

private:
    void CloseGaps() const;
    // Where `component` stands in members_, or -1. Its own place first; a search only for a
    // component whose place is taken by another list.
    ptrdiff_t Find(const T* component) const;

    mutable std::vector<T*> members_;  // null at a gap
    mutable size_t gaps_ = 0;
};

// A component joins in OnEnable and leaves in OnDisable. Nothing happens when its scene has no
// such system (the template store).
//
//     void Light::OnEnable() { JoinSystemList(this, &RenderSystem::lights); }
template <typename System, typename T>
void JoinSystemList(T* component, SystemList<T> System::*list) {
    if (auto* system = component->scene().template GetSystem<System>()) (system->*list).Join(component);
}

template <typename System, typename T>
void LeaveSystemList(T* component, SystemList<T> System::*list) {
    if (auto* system = component->scene().template GetSystem<System>()) (system->*list).Leave(component);
}

template <typename T>
ptrdiff_t SystemList<T>::Find(const T* component) const {
    const uint32_t place = component->systemListPlace_;
    if (place < members_.size() && members_[place] == component) return place;
    if (place == Component::kNoListPlace && !component->inSeveralLists_) return -1;
    const auto at = std::find(members_.begin(), members_.end(), component);
    return at == members_.end() ? -1 : at - members_.begin();
}

template <typename T>
void SystemList<T>::Join(T* component) {
    if (Find(component) >= 0) return;
    // A place not in this list: it is another list's (a place is given up on leaving).
    if (component->systemListPlace_ != Component::kNoListPlace) component->inSeveralLists_ = true;
    component->systemListPlace_ = static_cast<uint32_t>(members_.size());
    members_.push_back(component);
}

template <typename T>
void SystemList<T>::Leave(T* component) {
    const ptrdiff_t at = Find(component);
    if (at < 0) return;
    // The place is given up only when it was this list's.
    if (component->systemListPlace_ == static_cast<size_t>(at)) component->systemListPlace_ = Component::kNoListPlace;
    if (static_cast<size_t>(at) + 1 == members_.size()) {
        members_.pop_back();
    } else {
        members_[at] = nullptr;
        ++gaps_;
    }
}

template <typename T>
void SystemList<T>::CloseGaps() const {
    size_t kept = 0;
    for (size_t i = 0; i < members_.size(); ++i) {
        T* member = members_[i];
        if (!member) continue;
        // A place that is not this list's (another list's) stays as it is.
        if (member->systemListPlace_ == i) member->systemListPlace_ = static_cast<uint32_t>(kept);
        members_[kept++] = member;
    }
    members_.resize(kept);
    gaps_ = 0;
}

}  // namespace vr
