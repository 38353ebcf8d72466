#include "platform/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

// The parts of the world's body record that the component reads (see PhysicsWorld.cpp).
struct BodySlot;
btRigidBody* BulletBodyOf(BodySlot* slot);
bool BodyIsKinematic(BodySlot* slot);
// The distance from `point` to the nearest of the body's colliders, when it has any.
bool BodyNearestDistance(BodySlot* slot, const Vec3& point, float& distance);

void Rigidbody::Describe(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass, "kilograms, above 0 (smaller values are taken as 0.001)");
    t.Field("drag", &Rigidbody::drag, "linear damping: 0..1 of the velocity lost per second");
    t.Field("angularDrag", &Rigidbody::angularDrag, "angular damping: 0..1 of the spin lost per second");
    t.Field("useGravity", &Rigidbody::useGravity, "the scene's gravity (0, -9.81, 0) m/s² acts on it");
    t.Field("isKinematic", &Rigidbody::isKinematic, "moved by its transform only (animation, code); forces do nothing");
    t.Field("jointToParent", &Rigidbody::jointToParent, "joined to the nearest ancestor body by a ball joint (ragdolls)");
    t.Op("WakeUp", &Rigidbody::WakeUp);
}

Rigidbody::~Rigidbody() {
    if (world_ && slot_) world_->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Of(scene())) world->AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (world_) world_->RemoveBody(*this);
}

static Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
static btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }

Vec3 Rigidbody::velocity() const {
    btRigidBody* b = BulletBodyOf(slot_);
    return b && !isKinematic ? FromBt(b->getLinearVelocity()) : Vec3(0);
}

void Rigidbody::SetVelocity(const Vec3& v) {
    btRigidBody* b = BulletBodyOf(slot_);
    if (!b || isKinematic || BodyIsKinematic(slot_)) return;
    b->setLinearVelocity(ToBt(v));
    b->activate(true);
}

Vec3 Rigidbody::angularVelocity() const {
    btRigidBody* b = BulletBodyOf(slot_);
    return b && !isKinematic ? FromBt(b->getAngularVelocity()) : Vec3(0);
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    btRigidBody* b = BulletBodyOf(slot_);
    if (!b || isKinematic || BodyIsKinematic(slot_)) return;
    b->setAngularVelocity(ToBt(w));
    b->activate(true);
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    btRigidBody* b = BulletBodyOf(slot_);
    if (!b || isKinematic || !std::isfinite(force.x + force.y + force.z)) return;
    const float m = std::max(mass, 0.001f);
    b->activate(true);
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(ToBt(force)); break;
        case ForceMode::Acceleration: b->applyCentralForce(ToBt(force * m)); break;
        // Impulses go straight into the velocity, with the mass the field holds now.
        case ForceMode::Impulse: b->setLinearVelocity(b->getLinearVelocity() + ToBt(force / m)); break;
        case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + ToBt(force)); break;
    }
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vec3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    if (!slot_ || isKinematic) return;
    const GameObject& o = gameObject();
    const Vec3 origin = o.position();
    // Distance to the nearest point of the body's colliders (its origin when it has none).
    float d = glm::length(explosionPosition - origin);
    BodyNearestDistance(slot_, explosionPosition, d);
    if (explosionRadius > 0 && d > explosionRadius) return;
    const float scale = explosionRadius > 0 ? 1 - d / explosionRadius : 1;
    const Vec3 lifted = explosionPosition - Vec3(0, upwardsModifier, 0);
    Vec3 dir = origin - lifted;
    const float len = glm::length(dir);
    dir = len > 1e-6f ? dir / len : kUp;
    AddForce(dir * (explosionForce * scale), mode);
}

// A kinematic body may be put to sleep in the simulation while nothing can meet it (see
// PhysicsWorld.h): that is no sleep of the game's.
bool Rigidbody::IsSleeping() const {
    btRigidBody* b = BulletBodyOf(slot_);
    return b && !BodyIsKinematic(slot_) && b->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (btRigidBody* b = BulletBodyOf(slot_); b && !BodyIsKinematic(slot_)) b->activate(true);
}

}  // namespace vr
