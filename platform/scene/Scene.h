#pragma once
// The running scene: its objects in creation order (which is the order hooks run and searches
// look), its scheduler, its subsystems and the settings from its file.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/scene/GameObject.h"
#include "platform/scene/SceneSystem.h"
#include "platform/scene/Scheduler.h"

namespace vr {

class Engine;
class Remap;

class Scene {
public:
    // `running` scenes call hooks; the template store is a scene that never runs.
    Scene(Engine& engine, std::string name, bool running);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& engine() const { return engine_; }
    const std::string& name() const { return name_; }
    bool running() const { return running_; }
    // Settings from the scene file's "settings" object, for the subsystems to read (an empty
    // object when the file has none).
    const nlohmann::json& settings() const { return *settings_; }
    void SetSettings(const nlohmann::json& settings);
    Scheduler& scheduler() { return scheduler_; }

    // --- Objects ---------------------------------------------------------------------------------
    // A new empty object (at the top level, or under `parent`), active and awake at once.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    // Copies `original` with its whole tree, components and field values; references inside the
    // copied tree point at the copies, others stay. The copy is placed at `position` and
    // `rotation` (world) under `parent`, woken, and its Start runs before its first frame.
    GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                            GameObject* parent = nullptr);
    // The same, keeping the original's own local position and rotation.
    GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Marks `object` and its tree for destruction at the end of this frame, or `delay` seconds
    // from now. A marked object is dead for the game at once: it gets no further hook, invoke,
    // routine or trigger report, and no search, ray, overlap or trigger finds it. Its
    // destruction (OnDisable, OnDestroy once, the leave reports of its colliders' partners, the
    // release of its slot) happens at the end of the frame. Safe on what is already going.
    void Destroy(GameObject* object, float delay = 0);
    // The same for one component (its object stays).
    void Destroy(Component* component, float delay = 0);

    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    // Active objects only, in creation order.
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    // By name, or by path "Parent/Child" from the top level. Active objects only.
    GameObject* Find(std::string_view nameOrPath) const;
    GameObject* FindIncludingInactive(std::string_view nameOrPath) const;
    // Components of type T on active objects, in creation order (none marked for destruction).
    template <typename T>
    T* FindObjectOfType() const;
    template <typename T>
    std::vector<T*> FindObjectsOfType() const;

    // --- Subsystems ------------------------------------------------------------------------------
    // The scene's system of type T (or derived from it), or null. After the first call for a T
    // in a scene, an array read: a horde's sight rays and agents ask for theirs every frame.
    template <typename T>
    T* GetSystem() const;
    void AddSystem(std::unique_ptr<SceneSystem> system);
    const std::vector<std::unique_ptr<SceneSystem>>& systems() const { return systems_; }

    // --- Driven by the engine and the loader ---------------------------------------------------------
    // Makes a loaded scene run: wakes its objects in order, then tells the systems it is ready.
    void Begin();
    // Wakes `root`'s tree: Awake and OnEnable for live components; queues their Start.
    void WakeTree(GameObject& root);
    // Runs Start for every live component that has not started. Newly started components may
    // add more; those run too.
    void RunPendingStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunOnGUI();
    // Destroys every object whose time has come and every object marked this frame.
    void RunDestructions(double now);
    // Tears down every object (OnDisable, OnDestroy), then the subsystems.
    void Teardown();

    // Calls `hook` on `component` and catches what escapes, logging one line. The scene is
    // locked meanwhile.
    template <typename F>
    void Guard(Component& component, const char* hookName, F&& hook);

    // --- The lock ------------------------------------------------------------------------------
    // The scene is locked while hooks run (the engine holds it for the whole frame, up to the
    // scene load at its end): a load that would replace the scene at once then waits for the end
    // of the frame instead (Engine::LoadSceneNow), as a physics world is locked during its step.
    bool locked() const { return lockDepth_ > 0; }
    class Lock {
    public:
        explicit Lock(Scene& scene) : scene_(scene) { ++scene_.lockDepth_; }
        ~Lock() { --scene_.lockDepth_; }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Scene& scene_;
    };

    // Counts for benchmarks and tests.
    size_t ObjectCount() const { return objects_.size(); }

    // --- Moved objects (for the physics, which mirrors colliders) -----------------------------------
    // Hands over the objects whose local transform or parent changed since the last call, each
    // once (their children moved with them and are not listed), and starts a new list. False
    // when more than kMaxListedMoves moved: the list was given up and anything may have moved.
    bool TakeMovedObjects(std::vector<Handle>& out);
    static constexpr size_t kMaxListedMoves = 16384;  // a horde of 1000 ragdolled enemies moves ~5000
    // Counts the changes that can alter how far an object stands from its top ancestor (a child's
    // offset, any scale, a new parent; not turns): while it stays, such distances stay.
    uint64_t linkChanges() const { return linkChanges_; }

    // --- Poses written when needed ------------------------------------------------------------
    // An animator that nobody sees may leave its bones' turns unwritten (Animator's cullingMode)
    // until something needs them. What reads an animated object's parts for the game's sake
    // asks for them first: the physics before it places a waiting ragdoll part, the sim dump
    // before it writes the objects. The animation system keeps the poses.
    class PoseKeeper {
    public:
        virtual ~PoseKeeper() = default;
        // Writes the waiting poses of the animators on `part` and above it.
        virtual void CatchUpPose(GameObject& part) = 0;
        // Writes every waiting pose of the scene.
        virtual void CatchUpPoses() = 0;
    };
    void SetPoseKeeper(PoseKeeper* keeper) { poseKeeper_ = keeper; }
    PoseKeeper* poseKeeper() const { return poseKeeper_; }
    void CatchUpPose(GameObject& part) {
        if (poseKeeper_) poseKeeper_->CatchUpPose(part);
    }
    void CatchUpPoses() {
        if (poseKeeper_) poseKeeper_->CatchUpPoses();
    }

private:
    friend class GameObject;
    friend class SceneLoader;
    friend class Component;
    GameObject* NewObject(std::string name, GameObject* parent);
    GameObject* CopyTree(const GameObject& original, GameObject* parent, Remap& remap,
                         std::vector<std::pair<const Component*, Component*>>& copied);
    void ApplyLiveness(GameObject& object);
    void SetComponentLive(Component& c, bool live);
    void DestroyNow(GameObject* object);
    // OnDisable and OnDestroy (once) for one component going; it is freed later in the pass.
    void EndComponent(Component& c);
    void NoteMoved(GameObject& object, Handle handle);
    // A component was made on one of this scene's objects: it joins the hook lists of the hooks
    // its type overrides before the next pass.
    void NoteNewComponent(Component& component);
    void JoinPendingHookLists();
    // Runs `f` on every live, started component of the hook list `hook` (a HookMask bit), in
    // the order of their objects' and their own creation.
    template <typename F>
    void RunHookPass(uint8_t hook, const char* hookName, F&& f);

    Engine& engine_;
    std::string name_;
    bool running_;
    std::unique_ptr<nlohmann::json> settings_;
    Scheduler scheduler_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Ref<Component>> pendingStarts_;
    std::vector<Handle> markedForDestroy_;
    std::vector<std::unique_ptr<SceneSystem>> systems_;
    // GetSystem's answers by system type (detail::TypeNumber); cleared whenever systems_ changes.
    struct FoundSystem {
        void* system = nullptr;  // a T*, or null when the scene has none
        bool known = false;
    };
    mutable std::vector<FoundSystem> foundSystems_;
    void* FindSystem(size_t kind, void* (*cast)(SceneSystem*)) const;
    bool tearingDown_ = false;
    std::vector<Handle> moved_;
    uint32_t movedGeneration_ = 1;
    bool movedOverflow_ = false;
    uint64_t linkChanges_ = 0;
    PoseKeeper* poseKeeper_ = nullptr;
    int lockDepth_ = 0;
    uint64_t nextOrder_ = 1;
    // Per hook (FixedUpdate, Update, OnGUI): the components whose type overrides it, ordered by
    // (object creation, component creation). New components wait in pendingHookJoins_ until
    // the next pass begins, so no pass sees its list change under it.
    std::vector<Component*> hookLists_[3];
    std::vector<Component*> pendingHookJoins_;
};

void LogHookError(Engine& engine, const Component& component, const char* hook, const std::exception& e);

template <typename F>
void Scene::Guard(Component& component, const char* hookName, F&& hook) {
    Lock lock(*this);
    try {
        hook();
    } catch (const std::exception& e) {
        LogHookError(engine_, component, hookName, e);
    }
}

template <typename T>
T* Scene::FindObjectOfType() const {
    for (const auto& o : objects_)
        if (o->activeInHierarchy() && !o->destroying())
            for (T* t : o->GetComponents<T>())
                if (!t->destroying()) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> Scene::FindObjectsOfType() const {
    std::vector<T*> out;
    for (const auto& o : objects_)
        if (o->activeInHierarchy() && !o->destroying())
            for (T* t : o->GetComponents<T>())
                if (!t->destroying()) out.push_back(t);
    return out;
}

template <typename T>
T* Scene::GetSystem() const {
    const size_t kind = detail::TypeNumber<SceneSystem, T>();
    if (kind < foundSystems_.size() && foundSystems_[kind].known) return static_cast<T*>(foundSystems_[kind].system);
    return static_cast<T*>(FindSystem(kind, [](SceneSystem* s) -> void* { return dynamic_cast<T*>(s); }));
}

}  // namespace vr
