#pragma once
// A component: one behaviour attached to one scene object, with an `enabled` flag and the hooks
// that the engine calls. Hooks of a disabled component, or of one whose object is not active in
// the hierarchy, are not called (the trigger hooks follow the same rule).
//
// Order of the hooks for one component: Awake (once, when its object is first active), OnEnable
// (each time it becomes enabled and active), Start (once, before its first FixedUpdate or Update,
// even when created in the middle of a frame), then every physics step FixedUpdate and the trigger
// reports, every frame Update, and OnGUI when labels are drawn; OnDisable when it stops being
// enabled and active, OnDestroy when its object is destroyed or the scene ends.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/Handle.h"
#include "platform/base/Math.h"

namespace vr {

class Collider;
class Engine;
class GameObject;
class Routine;
class Scene;
struct TypeInfo;

// The per-frame hooks a component type overrides (bits of HookMask): the scene runs each of
// these passes over a list of the components that have the hook, so a type without one costs
// nothing in it.
enum HookMask : uint8_t { kHookFixedUpdate = 1, kHookUpdate = 2, kHookOnGUI = 4 };

class Component;

namespace detail {
// Each argument is &T::Hook, whose class is Component unless T (or a base between) overrides it.
template <typename F, typename U, typename G>
constexpr uint8_t OverriddenHooks(void (F::*)(), void (U::*)(), void (G::*)()) {
    return (std::is_same_v<F, Component> ? 0 : kHookFixedUpdate) | (std::is_same_v<U, Component> ? 0 : kHookUpdate) |
           (std::is_same_v<G, Component> ? 0 : kHookOnGUI);
}
}  // namespace detail

// Put in each component class: its name in scene files and the registration hook.
#define VR_COMPONENT(Type)                                                                            \
public:                                                                                               \
    static constexpr const char* kTypeName = #Type;                                                   \
    static void Describe(::vr::TypeBuilder<Type>& builder);                                           \
    static constexpr uint8_t OverriddenHooks() {                                                      \
        return ::vr::detail::OverriddenHooks(&Type::FixedUpdate, &Type::Update, &Type::OnGUI);          \
    }

template <typename T>
class TypeBuilder;

// The registry's record of component class T, set when T is registered (see Registry.h).
template <typename T>
struct TypeSlot {
    static inline const TypeInfo* info = nullptr;
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *object_; }
    Scene& scene() const;
    Engine& engine() const;
    const TypeInfo& type() const { return *type_; }
    std::string Describe() const override;

    // This component as a T (its own class or one it derives from), or null: what
    // dynamic_cast<T*> answers, learnt once per component type and T, then a table read.
    template <typename T>
    T* As();
    template <typename T>
    const T* As() const { return const_cast<Component*>(this)->As<T>(); }

    bool enabled() const { return enabled_; }
    // Runs OnEnable / OnDisable when this changes whether the component is live.
    void SetEnabled(bool enabled);
    // Enabled, its object active in the hierarchy, and neither marked for destruction.
    // (Inline, in GameObject.h: the physics and navigation ask it of every collider and agent.)
    inline bool IsLive() const;
    // True once Scene::Destroy marked it (or its object): from then on it gets no hook, invoke,
    // routine or trigger report, and no query finds it; it goes at the end of the frame.
    inline bool destroying() const;

    // --- Hooks -------------------------------------------------------------------------------
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void OnGUI() {}
    virtual void OnDestroy() {}
    // `other` is the other collider of the pair; other.isTrigger tells whether it is a volume.
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerStay(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    // A hint for the passes that run a hook on a horde of components one after another: asks
    // the processor to fetch what this component's FixedUpdate, Update or OnGUI will read
    // beyond itself and its object (a part it keeps a reference to, say), a few components
    // before its turn. It must read nothing that may be gone: only addresses kept beside the
    // references, which a fetch does not dereference. Changes nothing.
    virtual void PrefetchHookReads() const {}

    // --- Scheduling (see Scheduler.h) -------------------------------------------------------------
    // Calls the registered operation `op` (no argument) of this component after `delay` seconds.
    void Invoke(std::string_view op, float delay);
    // Calls `op` after `first` seconds and then every `period` seconds until cancelled.
    void InvokeRepeating(std::string_view op, float first, float period);
    void CancelInvoke();
    void CancelInvoke(std::string_view op);
    bool IsInvoking(std::string_view op) const;
    // Runs `routine` now until its first wait; it goes on in later frames and stops with the
    // component's object (destroyed or deactivated) or by StopAllRoutines.
    void StartRoutine(Routine routine);
    void StopAllRoutines();

    // What a system's list (SceneSystem.h) keeps on each member: its place there.
    static constexpr uint32_t kNoListPlace = UINT32_MAX;

private:
    friend class GameObject;
    friend class Scene;
    template <typename T>
    friend class SystemList;
    // As<T>'s answers kept with the type (TypeInfo): 1 a T, 0 not, -1 not asked yet.
    int8_t KnownCast(size_t kind) const;
    void LearnCast(size_t kind, bool isT) const;
    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ : 1 = true;
    bool awoken_ : 1 = false;
    bool started_ : 1 = false;
    bool live_ : 1 = false;        // OnEnable ran and OnDisable did not since
    bool destroying_ : 1 = false;  // marked by Scene::Destroy(Component*)
    bool destroyed_ : 1 = false;   // its OnDestroy ran (or would have): it is freed at the end of the pass
    // Joined a second system list at some time (no engine type does): its place may be the
    // other list's, and kNoListPlace no longer proves it is in none.
    bool inSeveralLists_ : 1 = false;
    uint32_t systemListPlace_ = kNoListPlace;  // in the system list it joined (one, as a rule)
    uint64_t order_ = 0;           // creation order within its scene (the order hooks run in)
};

namespace detail {
// A number of its own for each type T of a family, from 0 up: the classes components are asked
// to be (Component::As), the systems scenes are asked for (Scene::GetSystem).
template <typename Family>
size_t NextTypeNumber() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}
template <typename Family, typename T>
size_t TypeNumber() {
    static const size_t number = NextTypeNumber<Family>();
    return number;
}
}  // namespace detail

template <typename T>
T* Component::As() {
    using Plain = std::remove_const_t<T>;
    // A class beside Component (an interface of several bases) has no single answer per type.
    if constexpr (std::is_base_of_v<Component, Plain>) {
        if (type_) {
            const size_t kind = detail::TypeNumber<Component, Plain>();
            const int8_t known = KnownCast(kind);
            if (known >= 0) return known ? static_cast<Plain*>(this) : nullptr;
            Plain* found = dynamic_cast<Plain*>(this);
            LearnCast(kind, found != nullptr);
            return found;
        }
    }
    return dynamic_cast<Plain*>(this);
}

}  // namespace vr
