#pragma once
// A scene object: name, tag, layer, active flag, parent and children, a transform, components.
//
// Transform: local position, rotation and scale relative to the parent. World values are kept
// and recomputed only after this object or one of its ancestors moved: reading position() or
// rotation() costs a flag test, and a change marks the object's own tree (a few pointer writes
// per object below it).
// Forward is the rotated +Z axis, up +Y, right +X.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Handle.h"
#include "platform/base/Math.h"
#include "platform/scene/Component.h"

namespace vr {

class AnimationSystem;
class Scene;
struct TypeInfo;

// An object's layer (0..31). It reads and is set like an int; every change is counted, so that
// what keeps layers aside (the physics, for ragdoll limbs it has not placed yet) knows when
// to look at them again without reading every object.
class ObjectLayer {
public:
    ObjectLayer(int layer = 0) : value_(layer) {}
    ObjectLayer(const ObjectLayer& other) : value_(other.value_) { changes_.fetch_add(1, std::memory_order_relaxed); }
    ObjectLayer& operator=(int layer) {
        if (layer != value_) {
            value_ = layer;
            changes_.fetch_add(1, std::memory_order_relaxed);
        }
        return *this;
    }
    ObjectLayer& operator=(const ObjectLayer& other) { return *this = other.value_; }
    operator int() const { return value_; }
    // Layer changes in this process so far (wraps round).
    static uint32_t changes() { return changes_.load(std::memory_order_relaxed); }

private:
    int value_;
    static inline std::atomic<uint32_t> changes_{0};
};

class GameObject final : public Object {
public:
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    ObjectLayer layer = 0;  // 0..31

    Scene& scene() const { return *scene_; }
    std::string Describe() const override;
    // "Parent/Child" from the scene's top level.
    std::string Path() const;
    // The template file this object was loaded from, when it is a template's root in the store.
    const std::string& templatePath() const { return templatePath_; }

    // --- Activation ------------------------------------------------------------------------------
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Runs Awake/OnEnable (or OnDisable) on every component whose liveness changes, children
    // included. Each activation runs OnEnable again.
    void SetActive(bool active);
    // True once Destroy has been called on it or on a parent: from then on it is dead for the
    // game (no hook, invoke, routine or trigger report, no search or query finds it); it goes
    // at the end of the frame.
    bool destroying() const { return destroying_; }

    // --- Hierarchy -------------------------------------------------------------------------------
    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    GameObject* root();
    const GameObject* root() const;
    // Moves this object under `parent` (null: the top level). With `keepWorld` the world
    // position, rotation and scale stay as they were.
    void SetParent(GameObject* parent, bool keepWorld = true);
    // The descendant at `path` ("Body/Gun"), or null. An empty path is this object.
    GameObject* FindChild(std::string_view path) const;
    bool IsChildOf(const GameObject* ancestor) const;

    // --- Transform -------------------------------------------------------------------------------
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p) {
        localPosition_ = p;
        if (parent_) NoteLinkChange();
        Touch();
    }
    void SetLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q); Touch(); }
    void SetLocalScale(const Vec3& s) {
        localScale_ = s;
        NoteLinkChange();
        Touch();
    }
    // Sets the local position and/or rotation (null: left as it is) as the two setters above
    // would, with one change for both; values equal to the current ones are no change at all
    // (nothing is marked moved): an animator writes every bone every frame, held poses too.
    void SetLocalPose(const Vec3* position, const Quat* rotation);
    // The same, for a caller that holds this object's scene and handle already (an animator
    // posing its bones, thousands a frame) and a rotation normalised already (glm::normalize's
    // result, kept as it is): a turn of an object whose world values are stale already, as a
    // posed bone's mostly are, reads and writes only the lines PrefetchPose fetches (an offset
    // also counts a link change, which reads the parent).
    void SetLocalPose(const Vec3* position, const Quat* unitRotation, Scene& scene, Handle self);
    // Counts as a move of this object (its tree's world values are worked out again, the physics
    // looks at the colliders in it) without changing anything: for an animator that leaves its
    // bones' turns to be written when something needs them (Animator's cullingMode).
    void MarkMoved() { Touch(); }
    // Asks the processor to fetch what a change of the local transform of the object at
    // `object` reads and writes, ahead of the change (an animator does it for the next
    // animator's bones while it poses its own). A hint: it reads nothing, so it is harmless on
    // an address whose object is gone.
    static void PrefetchTransform(const void* object) {
        // The members from the handle to the local scale lie in the first 192 bytes (see below).
        const char* at = static_cast<const char*>(object);
        for (int line = 0; line < 192; line += 64) __builtin_prefetch(at + line, 1);
        __builtin_prefetch(at + 191, 1);
    }
    // Asks the processor to fetch what SetLocalPose with the scene and handle given reads and
    // writes to turn an object whose world values are stale already: the bytes from the
    // transform's version to the local rotation (checked in GameObject.cpp), one or two lines.
    // A hint, harmless on an address whose object is gone.
    static void PrefetchPose(const void* object) {
        const char* at = static_cast<const char*>(object);
        __builtin_prefetch(at + kPoseBytesBegin, 1);
        __builtin_prefetch(at + kPoseBytesEnd - 1, 1);
    }
    static constexpr size_t kPoseBytesBegin = 128, kPoseBytesEnd = 168;
    // Asks the processor to fetch what a query that met the object at `object` reads of it (its
    // handle, name and tag, and whether it is being destroyed). A hint, as the two above.
    static void PrefetchIdentity(const GameObject* object) {
        const char* at = reinterpret_cast<const char*>(object);
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
        __builtin_prefetch(&object->destroying_);
    }
    // Bumped by every change of this object's local transform or parent, so that systems that
    // mirror objects (physics) can skip the ones that did not move (see Scene::TakeMovedObjects).
    uint32_t transformVersion() const { return transformVersion_; }

    Vec3 position() const { return World().position; }
    Quat rotation() const { return World().rotation; }
    // The world scale as a vector (exact without rotated non-uniform parents).
    Vec3 lossyScale() const { return World().scale; }
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    // Sets the world position and/or rotation (null: left as it is) to what SetPosition and
    // SetRotation would, as one change: the object is marked moved once, and values equal bit
    // for bit to the present ones are no change at all (the crowd places and turns every
    // walking agent each frame, and one that stands still facing its way marks nothing).
    void SetPose(const Vec3* position, const Quat* rotation);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 up() const { return rotation() * kUp; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 eulerAngles() const { return ToEulerDegrees(rotation()); }
    Vec3 localEulerAngles() const { return ToEulerDegrees(localRotation_); }

    // Turns the object so that forward points at `target` and up is as near `worldUp` as it can.
    void LookAt(const Vec3& target, const Vec3& worldUp = kUp);
    void LookAt(const GameObject& target, const Vec3& worldUp = kUp) { LookAt(target.position(), worldUp); }
    // Moves by `delta` in world space (or in the object's own axes with `local`).
    void Translate(const Vec3& delta, bool local = false);
    // Turns by Euler degrees about the object's own axes (or world axes with `world`).
    void Rotate(const Vec3& eulerDegrees, bool world = false);

    Mat4 localToWorld() const;
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }

    // --- Components ------------------------------------------------------------------------------
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Adds a component of a registered type. Awake/OnEnable run at once when the object is
    // active in a running scene; Start runs before its first frame.
    Component* AddComponent(const TypeInfo& type);
    template <typename T>
    T* AddComponent();

    // The first component of type T (or derived from it) on this object, or null.
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    // On this object and its descendants, depth first. Inactive descendants are skipped unless
    // `includeInactive`.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    Component* GetComponent(std::string_view typeName) const;

private:
    friend class Scene;
    friend class SceneLoader;
    friend class Component;
    friend class AnimationSystem;
    explicit GameObject(Scene& scene, std::string name);
    void RefreshActive(bool parentActive);
    void MarkDestroying();
    // A transform change: bumps the version, marks the world values of this object's tree to be
    // recomputed and lists the object once in its scene's moved list.
    void Touch();
    // Touch, with this object's scene and handle given by the caller.
    void TouchAs(Scene& scene, Handle self);
    // The local position and/or rotation set (see SetLocalPose; the rotation normalised first
    // unless `unit`); true when either changed.
    bool ChangeLocalPose(const Vec3* position, const Quat* rotation, bool unit);
    // A change that can alter how far a descendant stands from its top ancestor: a child's
    // offset, any scale, a new parent (turns cannot). Counted by the scene.
    void NoteLinkChange();
    // World values, from the parent's (recomputed first when stale).
    struct WorldPose {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
    };
    const WorldPose& World() const {
        if (worldStale_) RefreshWorld();
        return world_;
    }
    void RefreshWorld() const;
    // This object's and its descendants' world values are stale. A stale object's descendants
    // are all stale too, so the walk stops at one already marked.
    void MarkWorldStale();
    template <typename T, typename F>
    bool VisitChildren(bool includeInactive, F&& f) const;

    // The transform and what a move touches come together: an animated horde moves tens of
    // thousands of objects a frame, and each should cost as few cache lines as can be.
    Scene* scene_;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    uint32_t transformVersion_ = 0;
    uint32_t movedMark_ = 0;  // equal to the scene's moved generation while listed
    mutable bool worldStale_ = true;
    // Every child's world values are stale (and so all descendants'): set by MarkWorldStale,
    // cleared when a child's are recomputed.
    mutable bool childrenStale_ = false;
    // Kept by the animation system: the pass in which an animator on this object last left its
    // pose waiting (AnimationSystem::CatchUpPose walks a part's ancestors for it). Beside the
    // flags the physics has just read when it asks for a waiting pose.
    uint16_t poseWaitPass_ = 0;
    Vec3 localPosition_{0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1};
    mutable WorldPose world_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool awake_ = false;  // joined the running scene: its components' hooks may run
    bool destroying_ = false;
    bool destroyed_ = false;  // its components' OnDestroy ran: it is freed at the end of the pass
    uint64_t order_ = 0;      // creation order within its scene (the order hooks run in)
    std::string templatePath_;
};

// --- Component members that read the object ---------------------------------------------------

bool Component::IsLive() const { return live_ && !destroying(); }
bool Component::destroying() const { return destroying_ || object_->destroying(); }

// --- Template members ------------------------------------------------------------------------

template <typename T>
T* GameObject::AddComponent() {
    if (!TypeSlot<T>::info) throw std::logic_error(std::string("component type not registered: ") + T::kTypeName);
    return static_cast<T*>(AddComponent(*TypeSlot<T>::info));
}

template <typename T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (auto* t = c->template As<T>()) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = c->template As<T>()) out.push_back(t);
    return out;
}

template <typename T, typename F>
bool GameObject::VisitChildren(bool includeInactive, F&& f) const {
    if (!includeInactive && !activeInHierarchy_) return true;
    for (const auto& c : components_)
        if (auto* t = c->template As<T>())
            if (!f(t)) return false;
    for (const GameObject* child : children_)
        if (!child->VisitChildren<T>(includeInactive, f)) return false;
    return true;
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    VisitChildren<T>(includeInactive, [&](T* t) { found = t; return false; });
    return found;
}

template <typename T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    VisitChildren<T>(includeInactive, [&](T* t) { out.push_back(t); return true; });
    return out;
}

}  // namespace vr
