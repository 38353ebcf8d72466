/*
 * Owns a scene's objects and takes their components through Awake, OnEnable, Start, the per-frame
 * hooks, OnDisable and OnDestroy. Copied trees are built asleep; waking one runs Awake and
 * OnEnable and queues Start, and a hook pass calls only components that have been started. Destroy
 * only marks its target: RunDestructions later runs the last hooks in batches and frees the memory
 * after them, so the raw pointers in the hook lists stay valid during a pass. Component hooks may
 * create or destroy objects, so the walks that call them use indexes or swapped-out batches.
 */
#include "platform/scene/Scene.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/scene/Engine.h"
#include "platform/scene/FieldCodecs.h"
#include "platform/scene/Registry.h"

namespace vr {

Scene::Scene(Engine& engine, std::string name, bool running)
    : engine_(engine),
      name_(std::move(name)),
      running_(running),
      settings_(std::make_unique<nlohmann::json>(nlohmann::json::object())),
      scheduler_(engine.log) {}

void Scene::SetSettings(const nlohmann::json& settings) { *settings_ = settings; }

Scene::~Scene() { Teardown(); }

void LogHookError(Engine& engine, const Component& component, const char* hook, const std::exception& e) {
    engine.log.Warn(DescribeHookError(component, hook, e));
}

// --- Objects -----------------------------------------------------------------------------------

GameObject* Scene::NewObject(std::string objectName, GameObject* parent) {
    auto object = std::unique_ptr<GameObject>(new GameObject(*this, std::move(objectName)));
    GameObject* raw = object.get();
    // Objects and components draw from the same counter, so a number is unique in the scene and
    // grows with creation time. The hook lists are sorted by it.
    raw->order_ = nextOrder_++;
    objects_.push_back(std::move(object));
    if (parent) {
        raw->parent_ = parent;
        parent->children_.push_back(raw);
        raw->activeInHierarchy_ = parent->activeInHierarchy_;
    }
    return raw;
}

// In a running scene the object counts as awake at once: it has no components yet whose Awake
// could be due. Before that it stays asleep until Begin.
GameObject* Scene::CreateObject(std::string objectName, GameObject* parent) {
    GameObject* object = NewObject(std::move(objectName), parent);
    object->awake_ = running_;
    return object;
}

// Builds the objects and components of the copy, but no field values. A field may refer to
// something later in the walk, so the callers copy fields only when `remap` knows the whole tree.
// Parents are made before their children, whose active state depends on them.
GameObject* Scene::CopyTree(const GameObject& original, GameObject* parent, Remap& remap,
                            std::vector<std::pair<const Component*, Component*>>& copied) {
    GameObject* copy = NewObject(original.name, parent);
    copy->tag = original.tag;
    copy->layer = original.layer;
    copy->activeSelf_ = original.activeSelf_;
    // Worked out anew for the new place: an original that is off only because its parent is off
    // (its own flag is true) becomes active when copied under an active parent or under none.
    copy->activeInHierarchy_ = original.activeSelf_ && (!parent || parent->activeInHierarchy_);
    copy->localPosition_ = original.localPosition_;
    copy->localRotation_ = original.localRotation_;
    copy->localScale_ = original.localScale_;
    remap.map[&original] = copy;
    for (const auto& c : original.components_) {
        std::unique_ptr<Component> made = c->type().create();
        made->object_ = copy;
        made->type_ = &c->type();
        made->enabled_ = c->enabled_;
        remap.map[c.get()] = made.get();
        copied.emplace_back(c.get(), made.get());
        NoteNewComponent(*made);
        copy->components_.push_back(std::move(made));
    }
    for (const GameObject* child : original.children_) CopyTree(*child, copy, remap, copied);
    return copy;
}

GameObject* Scene::Instantiate(const GameObject& original, GameObject* parent) {
    Remap remap;
    std::vector<std::pair<const Component*, Component*>> copied;
    GameObject* root = CopyTree(original, parent, remap, copied);
    for (auto& [src, dst] : copied)
        for (const FieldInfo& f : src->type().fields) f.copy(*src, *dst, remap);
    // Waking comes last, so Awake finds the fields filled and the references already pointing into
    // the copy. If the scene is not running yet, Begin wakes the copy.
    if (running_) WakeTree(*root);
    return root;
}

GameObject* Scene::Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                               GameObject* parent) {
    Remap remap;
    std::vector<std::pair<const Component*, Component*>> copied;
    GameObject* root = CopyTree(original, parent, remap, copied);
    // The pose is set before the tree wakes, so Awake and OnEnable see the final position.
    root->SetPositionAndRotation(position, rotation);
    for (auto& [src, dst] : copied)
        for (const FieldInfo& f : src->type().fields) f.copy(*src, *dst, remap);
    if (running_) WakeTree(*root);
    return root;
}

void Scene::Destroy(GameObject* object, float delay) {
    if (!object || object->destroying_) return;
    if (delay > 0) {
        // The object is not marked until the delay is over, so it goes on running, and an
        // immediate Destroy in between still works. RunDestructions then skips the late entry.
        scheduler_.DestroyLater(*object, engine_.time.time + delay);
        return;
    }
    object->MarkDestroying();
    markedForDestroy_.push_back(object->handle());
}

void Scene::Destroy(Component* component, float delay) {
    if (!component || component->destroying()) return;
    if (delay > 0) {
        scheduler_.DestroyLater(*component, engine_.time.time + delay);
        return;
    }
    // From here the hook passes and RunPendingStarts pass the component over, while its OnDisable
    // and OnDestroy wait for RunDestructions.
    component->destroying_ = true;
    markedForDestroy_.push_back(component->handle());
}

// Returns the oldest match, because objects_ stays in creation order.
GameObject* Scene::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (o->tag == tag && o->activeInHierarchy_ && !o->destroying_) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (const auto& o : objects_)
        if (o->tag == tag && o->activeInHierarchy_ && !o->destroying_) out.push_back(o.get());
    return out;
}

// A plain name matches an object at any depth, while a path starts at a root: "Door/Handle/Knob"
// looks for a root named "Door" and asks it for "Handle/Knob". When that root lacks the child, or
// the child is inactive and not wanted, the search goes on to the next root of the same name.
static GameObject* FindIn(const std::vector<std::unique_ptr<GameObject>>& objects, std::string_view nameOrPath,
                          bool includeInactive) {
    const size_t slash = nameOrPath.find('/');
    for (const auto& o : objects) {
        if (o->destroying() || (!includeInactive && !o->activeInHierarchy())) continue;
        if (slash == std::string_view::npos) {
            if (o->name == nameOrPath) return o.get();
        } else if (!o->parent() && o->name == nameOrPath.substr(0, slash)) {
            GameObject* found = o->FindChild(nameOrPath.substr(slash + 1));
            if (found && (includeInactive || found->activeInHierarchy())) return found;
        }
    }
    return nullptr;
}

GameObject* Scene::Find(std::string_view nameOrPath) const { return FindIn(objects_, nameOrPath, false); }
GameObject* Scene::FindIncludingInactive(std::string_view nameOrPath) const { return FindIn(objects_, nameOrPath, true); }

void Scene::AddSystem(std::unique_ptr<SceneSystem> system) {
    systems_.push_back(std::move(system));
    // A cached search result, above all a null one, may be wrong once there is another system.
    foundSystems_.clear();
}

// Tries `cast` on the systems in the order they were added and stores the first hit under `kind`.
// A null result is stored too, with its flag set. The table grows on demand: kind 3 in a table of
// one entry resizes it to four.
void* Scene::FindSystem(size_t kind, void* (*cast)(SceneSystem*)) const {
    void* found = nullptr;
    for (const auto& s : systems_)
        if ((found = cast(s.get()))) break;
    if (kind >= foundSystems_.size()) foundSystems_.resize(kind + 1);
    foundSystems_[kind] = {found, true};
    return found;
}

// The object is stamped even when the list is full. Its handle is then dropped and the overflow
// flag records that the list is incomplete.
void Scene::NoteMoved(GameObject& object, Handle handle) {
    object.movedMark_ = movedGeneration_;
    if (moved_.size() < kMaxListedMoves)
        moved_.push_back(handle);
    else
        movedOverflow_ = true;
}

// Hands over the moves gathered since the last call and starts a new list. False means that some
// moves did not fit, so the caller cannot rely on `out` alone. The swap also lets moved_ reuse the
// caller's old buffer.
bool Scene::TakeMovedObjects(std::vector<Handle>& out) {
    out.clear();
    out.swap(moved_);
    const bool complete = !movedOverflow_;
    movedOverflow_ = false;
    // A new generation: every object may be listed again at its next move.
    if (++movedGeneration_ == 0) movedGeneration_ = 1;
    return complete;
}

// --- Lifecycle ---------------------------------------------------------------------------------

void Scene::SetComponentLive(Component& c, bool live) {
    if (live == c.live_) return;
    // Set before the hook runs, so a nested call for the same state returns at once and the hook
    // is not repeated.
    c.live_ = live;
    if (live) {
        Guard(c, "OnEnable", [&] { c.OnEnable(); });
        // Queued at each enabling until Start has run. A component switched off and on before then
        // is listed twice, and started_ stops the second entry.
        if (!c.started_) pendingStarts_.emplace_back(&c);
    } else {
        Guard(c, "OnDisable", [&] { c.OnDisable(); });
    }
}

// Brings the components of a subtree in line with the current flags. It can be repeated: awoken_
// limits Awake to one run, and SetComponentLive ignores an unchanged state. If Awake turns the
// object off, the components after it keep their Awake for a later call.
void Scene::ApplyLiveness(GameObject& object) {
    const bool objectLive = running_ && object.awake_ && object.activeInHierarchy_ && !object.destroying_;
    // Index loops: a hook may add components or children while we walk.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (objectLive && !c.awoken_) {
            c.awoken_ = true;
            Guard(c, "Awake", [&] { c.Awake(); });
            if (!object.activeInHierarchy_ || object.destroying_) break;  // Awake turned it off
        }
        // The flags are read again because the Awake just run may have changed them after
        // objectLive was computed. A disabled component still gets its Awake; only OnEnable and
        // Start wait for enabled_.
        SetComponentLive(c, objectLive && c.enabled_ && object.activeInHierarchy_ && !object.destroying_ && !c.destroying_);
        // Tied to the object's state: disabling just the component does not stop its routines
        // here.
        if (!object.activeInHierarchy_) scheduler_.StopRoutines(c);
    }
    for (size_t i = 0; i < object.children_.size(); ++i) ApplyLiveness(*object.children_[i]);
}

void Scene::WakeTree(GameObject& root) {
    struct Local {
        static void Mark(GameObject& o) {
            o.awake_ = true;
            for (GameObject* child : o.children_) Mark(*child);
        }
    };
    // The whole tree is marked before any hook runs. Otherwise an Awake that activates a child
    // would find it still asleep, and ApplyLiveness would not treat it as live.
    Local::Mark(root);
    ApplyLiveness(root);
}

void Scene::Begin() {
    // Must come first, since ApplyLiveness treats nothing as live in a scene that is not running.
    // Objects that an Awake creates during the loop are then awake already and are skipped.
    running_ = true;
    for (size_t i = 0; i < objects_.size(); ++i)
        if (!objects_[i]->parent_ && !objects_[i]->awake_) WakeTree(*objects_[i]);
    for (auto& s : systems_) s->OnSceneReady();
}

void Scene::RunPendingStarts() {
    // A Start may enable further components. They land in the emptied list and get their Start in
    // this same call, one batch later.
    while (!pendingStarts_.empty()) {
        std::vector<Ref<Component>> batch;
        batch.swap(pendingStarts_);
        for (auto& ref : batch) {
            Component* c = ref.TryGet();
            // A component disabled before its turn is dropped here without harm: started_ is still
            // false, so its next enabling queues it again.
            if (!c || c->started_ || !c->live_ || c->destroying()) continue;
            // Set before the call, so a Start that fails is not tried again and the component
            // still takes part in the hook passes.
            c->started_ = true;
            Guard(*c, "Start", [&] { c->Start(); });
        }
    }
}

void Scene::NoteNewComponent(Component& component) {
    component.order_ = nextOrder_++;
    // A type without per-frame hooks stays out of the lists and costs the passes nothing.
    if (component.type().hooks) pendingHookJoins_.push_back(&component);
}

static int HookIndex(uint8_t hook) { return hook == kHookFixedUpdate ? 0 : hook == kHookUpdate ? 1 : 2; }

void Scene::JoinPendingHookLists() {
    if (pendingHookJoins_.empty()) return;
    // The order of the passes: by object, then by component, each in creation order.
    auto before = [](const Component* a, const Component* b) {
        // Objects 5 and 7 have components 6 and 8. A component 9 added later to object 5 sorts as
        // (5,6), (5,9), (7,8), so it runs before the component of the younger object.
        return a->object_->order_ != b->object_->order_ ? a->object_->order_ < b->object_->order_ : a->order_ < b->order_;
    };
    for (uint8_t hook : {kHookFixedUpdate, kHookUpdate, kHookOnGUI}) {
        auto& list = hookLists_[HookIndex(hook)];
        for (Component* c : pendingHookJoins_) {
            if (!(c->type().hooks & hook)) continue;
            // New components mostly sit on new objects: their place is at the end.
            if (list.empty() || before(list.back(), c)) list.push_back(c);
            else list.insert(std::upper_bound(list.begin(), list.end(), c, before), c);
        }
    }
    pendingHookJoins_.clear();
}

template <typename F>
void Scene::RunHookPass(uint8_t hook, const char* hookName, F&& f) {
    JoinPendingHookLists();
    // Components made by the hooks of this pass join after it (they have not started anyway),
    // and none leaves before the end of the frame: the list holds still while we walk it.
    const auto& list = hookLists_[HookIndex(hook)];
    // A horde's components and objects lie all over memory, and the pass waits mostly for them
    // to be fetched: it asks for the component a few places ahead, and for its object (the
    // flags tested here, the transform the hook will likely read) and for what the hook reads
    // elsewhere (PrefetchHookReads) once the component has come.
    constexpr size_t kComponentAhead = 8, kObjectAhead = 4;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i + kComponentAhead < list.size()) {
            const char* at = reinterpret_cast<const char*>(list[i + kComponentAhead]);
            __builtin_prefetch(at);
            __builtin_prefetch(at + 64);
        }
        if (i + kObjectAhead < list.size()) {
            const Component& next = *list[i + kObjectAhead];
            const GameObject* ahead = next.object_;
            GameObject::PrefetchTransform(ahead);
            __builtin_prefetch(&ahead->activeInHierarchy_);
            next.PrefetchHookReads();
        }
        Component& c = *list[i];
        const GameObject& o = *c.object_;
        // A skipped component keeps its place in the list, so it needs no new join when it is
        // enabled again.
        if (!o.activeInHierarchy_ || o.destroying_ || !o.awake_ || !c.live_ || !c.started_ || c.destroying_) continue;
        Guard(c, hookName, [&] { f(c); });
    }
}

void Scene::RunFixedUpdate() { RunHookPass(kHookFixedUpdate, "FixedUpdate", [](Component& c) { c.FixedUpdate(); }); }
void Scene::RunUpdate() { RunHookPass(kHookUpdate, "Update", [](Component& c) { c.Update(); }); }
void Scene::RunOnGUI() { RunHookPass(kHookOnGUI, "OnGUI", [](Component& c) { c.OnGUI(); }); }

void Scene::EndComponent(Component& c) {
    // Set before the hooks, so a destruction started from inside them does not end this component
    // twice. OnDisable runs only for a live component and OnDestroy only after an Awake, so one
    // that never woke gets neither.
    c.destroyed_ = true;
    if (c.live_) {
        c.live_ = false;
        Guard(c, "OnDisable", [&] { c.OnDisable(); });
    }
    if (c.awoken_) Guard(c, "OnDestroy", [&] { c.OnDestroy(); });
    // Its invokes are dropped when they come due and find it gone; its routines end now, while
    // what they refer to still exists.
    scheduler_.StopRoutines(c);
}

void Scene::DestroyNow(GameObject* object) {
    // Children go with it; hooks see a consistent tree until the objects are freed.
    struct Local {
        static void Hooks(Scene& s, GameObject& o) {
            o.destroyed_ = true;
            for (size_t i = 0; i < o.components_.size(); ++i)
                if (!o.components_[i]->destroyed_) s.EndComponent(*o.components_[i]);
            for (size_t i = 0; i < o.children_.size(); ++i)
                if (!o.children_[i]->destroyed_) Hooks(s, *o.children_[i]);
        }
    };
    Local::Hooks(*this, *object);
    // Only the root of the destroyed tree is unlinked, since a surviving parent would otherwise
    // keep a pointer to freed memory. Links inside the tree stay until the objects are freed.
    if (object->parent_) {
        auto& siblings = object->parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
        object->parent_ = nullptr;
        object->MarkWorldStale();
    }
}

void Scene::RunDestructions(double now) {
    for (Handle h : scheduler_.TakeDueDestructions(now)) markedForDestroy_.push_back(h);
    if (markedForDestroy_.empty()) return;
    bool anyObject = false;
    std::vector<GameObject*> owners;  // of components destroyed on their own
    // OnDestroy hooks may destroy more; keep going until nothing new is marked.
    while (!markedForDestroy_.empty()) {
        std::vector<Handle> batch;
        batch.swap(markedForDestroy_);
        for (Handle h : batch) {
            // A handle whose target is already freed resolves to null, so an old delayed request
            // does nothing.
            Object* target = handles::Resolve(h);
            if (!target) continue;
            if (auto* object = dynamic_cast<GameObject*>(target)) {
                // Asked twice (two due delays), or already gone with its parent: OnDestroy ran.
                if (object->destroyed_) continue;
                object->MarkDestroying();
                DestroyNow(object);
                anyObject = true;
            } else if (auto* c = dynamic_cast<Component*>(target)) {
                if (c->destroyed_) continue;  // gone with its object, or asked twice
                c->destroying_ = true;
                EndComponent(*c);
                owners.push_back(&c->gameObject());
            }
        }
    }
    // Nothing is freed before every OnDestroy of the frame has run.
    auto gone = [](const Component* c) { return c->destroyed_; };
    // These lists hold raw pointers and must let go before the components are freed below.
    // pendingStarts_ needs no such step, because its Refs are checked when used.
    for (auto& list : hookLists_) std::erase_if(list, gone);
    std::erase_if(pendingHookJoins_, gone);
    // Done before objects_ is purged: an owner destroyed later in the same call still exists here,
    // so its flag can be read. Its components are freed along with it.
    for (GameObject* owner : owners)
        if (!owner->destroyed_) std::erase_if(owner->components_, [](const auto& p) { return p->destroyed_; });
    if (anyObject) std::erase_if(objects_, [](const auto& o) { return o->destroyed_; });
}

void Scene::Teardown() {
    // The destructor calls this again after an explicit Teardown.
    if (tearingDown_) return;
    tearingDown_ = true;
    // Systems hear of the end while the objects still exist.
    for (auto& s : systems_) s->OnSceneEnd();
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* o = objects_[i].get();
        // Children are reached through their root. The size is read again at each step, so a root
        // created by an OnDestroy hook is ended as well.
        if (o->parent_ || o->destroyed_) continue;
        o->MarkDestroying();
        DestroyNow(o);
    }
    scheduler_.Clear();
    for (auto& list : hookLists_) list.clear();
    pendingHookJoins_.clear();
    // Components are freed before the systems they may have registered with.
    objects_.clear();
    systems_.clear();
    // The cache points into systems_, so it is emptied with it.
    foundSystems_.clear();
}

}  // namespace vr
