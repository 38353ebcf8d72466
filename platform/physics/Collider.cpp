/*
 * Enters and leaves the scene's PhysicsWorld as the component is switched on and off, and gives
 * the concrete shapes their shared world centre.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

Collider::~Collider() {
    // Normally OnDisable has taken it out; this covers a world torn down around it.
    if (world_ && slot_) world_->RemoveCollider(*this, false);
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const GameObject* p = &gameObject(); p; p = p->parent())
        if (Rigidbody* body = p->GetComponent<Rigidbody>(); body && body->inWorld()) return body;
    return nullptr;
}

Vec3 Collider::WorldCenter() const {
    const GameObject& o = gameObject();
    // Scale comes first, then rotation, then position: center (1, 0, 0) under scale 2 and a
    // quarter turn about y lies at (0, 0, -2) from the object.
    return o.position() + o.rotation() * (o.lossyScale() * center);
}

void Collider::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Of(scene())) world->AddCollider(*this);
}

void Collider::OnDisable() {
    if (world_) world_->RemoveCollider(*this);
}

}  // namespace vr
