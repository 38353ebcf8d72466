/*
 * Keeps a tree of scene objects whose world poses are cached and worked out on demand. Transform
 * and parent changes go through Touch or TouchAs, which bump the version, mark the cached poses of
 * the object's tree stale and list the object with its scene; the next read of a world value then
 * rebuilds it from the topmost stale ancestor down. Active flags work the other way: they are
 * pushed down the tree at once, before the scene is asked to apply liveness.
 */
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

GameObject::GameObject(Scene& scene, std::string objectName) : name(std::move(objectName)), scene_(&scene) {}

GameObject::~GameObject() = default;

std::string GameObject::Describe() const { return "object '" + Path() + "'"; }

std::string GameObject::Path() const {
    std::string path = name;
    // Walks upwards and prepends: "Gun" becomes "Body/Gun", then "Soldier/Body/Gun".
    for (const GameObject* p = parent_; p; p = p->parent_) path = p->name + "/" + path;
    return path;
}

GameObject* GameObject::root() {
    GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

const GameObject* GameObject::root() const {
    const GameObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

// A child keeps its own activeSelf_, so one that was switched off itself stays inactive when its
// parent comes back.
void GameObject::RefreshActive(bool parentActive) {
    activeInHierarchy_ = activeSelf_ && parentActive;
    for (GameObject* child : children_) child->RefreshActive(activeInHierarchy_);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A top-level object counts as having an active parent. The whole tree's flags are settled
    // before ApplyLiveness runs.
    RefreshActive(!parent_ || parent_->activeInHierarchy_);
    scene_->ApplyLiveness(*this);
}

void GameObject::MarkDestroying() {
    if (destroying_) return;
    destroying_ = true;
    for (GameObject* child : children_) child->MarkDestroying();
}

void GameObject::SetParent(GameObject* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    // A cycle would make every walk along parent_, such as Path or root, run for ever. IsChildOf
    // does not count the object itself, hence the separate test.
    if (newParent && (newParent == this || newParent->IsChildOf(this)))
        throw std::logic_error("SetParent: '" + Path() + "' cannot be put under its own descendant");
    if (newParent && &newParent->scene() != scene_)
        throw std::logic_error("SetParent: '" + Path() + "' and its new parent are in different scenes");
    // Copied while the old parent is still linked; after the relink the same calls would answer
    // for the new place.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = newParent;
    // Must come before joining the new parent's children: that parent's childrenStale_ may be set,
    // which promises that each child is stale, and a fresh one would be passed over by its next
    // move.
    Touch();
    NoteLinkChange();
    if (parent_) parent_->children_.push_back(this);
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // World scale 2 under a parent of scale 4 is stored as 0.5. An axis on which the parent's
        // scale is zero gets 0, as no local value could restore it.
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        SetLocalScale(Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                           ps.z != 0 ? worldScale.z / ps.z : 0));
    }
    RefreshActive(!parent_ || parent_->activeInHierarchy_);
    scene_->ApplyLiveness(*this);
}

// Takes the first child of a matching name at each level and never backtracks: with two children
// called "Body", "Body/Gun" looks only in the first. A trailing slash changes nothing, as the rest
// is then empty.
GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* at = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const GameObject* child : at->children_)
            if (child->name == segment) { next = child; break; }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(at);
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (const GameObject* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

// --- Transform ---------------------------------------------------------------------------------

void GameObject::Touch() {
    ++transformVersion_;
    MarkWorldStale();
    // An equal mark means the object is listed already, so several changes in one generation list
    // it once while the version still counts each.
    if (movedMark_ != scene_->movedGeneration_) scene_->NoteMoved(*this, handle());
}

void GameObject::TouchAs(Scene& scene, Handle self) {
    ++transformVersion_;
    MarkWorldStale();
    if (movedMark_ != scene.movedGeneration_) scene.NoteMoved(*this, self);
}

void GameObject::MarkWorldStale() {
    // Stopping here is sound because RefreshWorld brings the ancestors up to date first, so
    // nothing fresh can lie below a stale object.
    if (worldStale_) return;
    worldStale_ = true;
    // An animated bone's many leaves (its meshes) are rarely read: once all children are
    // stale, the next move does not look at them again until one of them is read.
    if (childrenStale_) return;
    for (GameObject* child : children_) child->MarkWorldStale();
    childrenStale_ = true;
}

void GameObject::RefreshWorld() const {
    if (parent_) {
        const WorldPose& p = parent_->World();
        // The offset is scaled, then turned, then moved: local (1,0,0) under an unrotated parent
        // at (10,0,0) with scale 2 lands at (12,0,0).
        world_.position = p.position + p.rotation * (p.scale * localPosition_);
        world_.rotation = p.rotation * localRotation_;
        world_.scale = p.scale * localScale_;
    } else {
        world_.position = localPosition_;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    }
    worldStale_ = false;
    // One child is fresh again, so the parent's next move has to visit its children; with the flag
    // left set, this object would keep its old pose.
    if (parent_) parent_->childrenStale_ = false;
}

void GameObject::SetLocalPose(const Vec3* position, const Quat* rotation) {
    if (ChangeLocalPose(position, rotation, false)) Touch();
}

void GameObject::SetLocalPose(const Vec3* position, const Quat* unitRotation, Scene& scene, Handle self) {
    // What a stale object's change reads lies where PrefetchPose fetches it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(offsetof(GameObject, transformVersion_) >= kPoseBytesBegin &&
                  offsetof(GameObject, movedMark_) >= kPoseBytesBegin && offsetof(GameObject, worldStale_) >= kPoseBytesBegin &&
                  offsetof(GameObject, childrenStale_) >= kPoseBytesBegin &&
                  offsetof(GameObject, localRotation_) + sizeof(Quat) <= kPoseBytesEnd &&
                  offsetof(GameObject, localPosition_) >= kPoseBytesBegin);
#pragma GCC diagnostic pop
    if (ChangeLocalPose(position, unitRotation, true)) TouchAs(scene, self);
}

bool GameObject::ChangeLocalPose(const Vec3* position, const Quat* rotation, bool unit) {
    bool changed = false;
    if (position && !SameBits(*position, localPosition_)) {
        localPosition_ = *position;
        // A top-level object's own offset moves its whole tree alike, so it leaves the distances
        // within the tree unchanged and is not counted.
        if (parent_) NoteLinkChange();
        changed = true;
    }
    if (rotation) {
        // Normalised before the comparison, since the stored value is normalised too: (2,0,0,0)
        // written over (1,0,0,0) is no change.
        const Quat q = unit ? *rotation : glm::normalize(*rotation);
        if (!SameBits(q, localRotation_)) {
            localRotation_ = q;
            changed = true;
        }
    }
    return changed;
}

// Marks the object moved even when the value is the same; SetPose is the one that compares first.
void GameObject::SetPosition(const Vec3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    if (parent_) NoteLinkChange();
    Touch();
}

void GameObject::NoteLinkChange() { ++scene_->linkChanges_; }

void GameObject::SetPose(const Vec3* position, const Quat* rotation) {
    // The local values SetPosition and SetRotation would store (the parent does not move).
    Vec3 p;
    Quat q;
    if (position) p = parent_ ? parent_->InverseTransformPoint(*position) : *position;
    if (rotation) q = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * *rotation : *rotation);
    // Compares local values, so repeating a world position after the parent has moved still counts
    // as a change.
    if (ChangeLocalPose(position ? &p : nullptr, rotation ? &q : nullptr, true)) Touch();
}

void GameObject::SetRotation(const Quat& q) {
    // Takes the parent's turn out first: a world turn of 120 degrees about Y under a parent turned
    // by 90 is stored as 30.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    Touch();
}

void GameObject::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

void GameObject::LookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 dir = target - position();
    // Too close to give a direction, so the rotation stays as it is.
    if (glm::length(dir) < 1e-6f) return;
    SetRotation(LookRotation(dir, worldUp));
}

void GameObject::Translate(const Vec3& delta, bool local) {
    // A local delta is turned but not scaled: 2 along Z moves 2 world units whatever the object's
    // scale.
    SetPosition(position() + (local ? rotation() * delta : delta));
}

void GameObject::Rotate(const Vec3& eulerDegrees, bool world) {
    // Multiplying on the left turns about the world axes, on the right about the object's own.
    if (world)
        SetRotation(EulerDegrees(eulerDegrees) * rotation());
    else
        SetLocalRotation(localRotation_ * EulerDegrees(eulerDegrees));
}

Mat4 GameObject::localToWorld() const {
    Mat4 m = glm::translate(Mat4(1), position()) * glm::mat4_cast(rotation());
    return glm::scale(m, lossyScale());
}

Vec3 GameObject::TransformPoint(const Vec3& local) const { return position() + rotation() * (lossyScale() * local); }

// Undoes TransformPoint in reverse order: with position 10 and scale 2 on an unrotated axis, 14
// gives 2. An axis of zero scale gives 0 instead of a division by zero.
Vec3 GameObject::InverseTransformPoint(const Vec3& world) const {
    const Vec3 s = lossyScale();
    const Vec3 p = glm::inverse(rotation()) * (world - position());
    return {s.x != 0 ? p.x / s.x : 0, s.y != 0 ? p.y / s.y : 0, s.z != 0 ? p.z / s.z : 0};
}

// --- Components --------------------------------------------------------------------------------

Component* GameObject::AddComponent(const TypeInfo& type) {
    std::unique_ptr<Component> c = type.create();
    // The back pointers are set before the scene hears of the component, because
    // Component::destroying() reads object_.
    c->object_ = this;
    c->type_ = &type;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    scene_->NoteNewComponent(*raw);
    // Until the object has joined the running scene, its components' hooks must wait.
    if (awake_) scene_->ApplyLiveness(*this);
    return raw;
}

// Compares the component's own type name, so a base type's name does not find a derived component,
// unlike the template version.
Component* GameObject::GetComponent(std::string_view typeName) const {
    for (const auto& c : components_)
        if (c->type().name == typeName) return c.get();
    return nullptr;
}

}  // namespace vr
