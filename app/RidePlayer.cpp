/*
 * Picks one target per frame for a bazooka and turns the head toward it. Frame asks Threat first
 * and falls back to Machine, whose choice goes through Lead to get an aim point ahead of its
 * motion. Machine and Lead share the remembered target and its last sample, so Machine has to run
 * before Lead in a frame.
 */
#include "app/RidePlayer.h"

#include <cmath>

#include "app/Autoplay.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "vehicles/BAZUKA.h"
#include "vehicles/EnemyRoket.h"
#include "vehicles/Roket.h"

namespace vr {

namespace {

bool Live(const GameObject& object) { return object.activeInHierarchy() && !object.destroying(); }

// The middle of the object's collider, else its origin.
Vec3 Middle(const GameObject& object) {
    // A collider that is not in the world is passed over, and the object's origin is used instead.
    if (const auto* collider = object.GetComponent<Collider>(); collider && collider->inWorld())
        return collider->bounds().center();
    return object.position();
}

// The speed of the bazooka's rocket, 0 when its template has no Roket.
float RocketSpeed(const BAZUKA& bazooka) {
    const GameObject* rocket = bazooka.roket.TryGet();
    const auto* flight = rocket ? rocket->GetComponent<Roket>() : nullptr;
    return flight ? flight->Speed : 0;
}

}  // namespace

bool RidePlayer::Frame(Engine& engine, GameObject& head, float turnRate) {
    Scene& scene = engine.scene();
    const BAZUKA* bazooka = scene.FindObjectOfType<BAZUKA>();
    if (!bazooka) return false;
    const Vec3 sight = bazooka->gameObject().position();
    // The turn limit scales with the frame time: a rate of 90 with a frame of 0.1 allows 9 in that
    // frame.
    const float maxTurn = turnRate * engine.time.deltaTime;
    if (const GameObject* rocket = Threat(scene, sight)) {
        TurnHeadToward(head, Middle(*rocket) - sight, maxTurn);
        return true;
    }
    if (const GameObject* machine = Machine(scene, sight)) {
        TurnHeadToward(head, Lead(*machine, sight, RocketSpeed(*bazooka), engine.time.time) - sight, maxTurn);
        return true;
    }
    return false;
}

GameObject* RidePlayer::Threat(const Scene& scene, const Vec3& sight) const {
    GameObject* nearest = nullptr;
    float nearestDistance = kThreatRange;
    for (const auto& owned : scene.objects()) {
        GameObject& object = *owned;
        if (object.tag != "PvoRoket" || !Live(object) || !object.GetComponent<EnemyRoket>()) continue;
        const Vec3 toSight = sight - object.position();
        const float distance = glm::length(toSight);
        // The dot product is positive when the rocket's forward axis points toward the sight's
        // side, so one flying away or exactly sideways is skipped. nearestDistance starts at
        // kThreatRange, so a single test covers both range and nearest.
        if (distance >= nearestDistance || glm::dot(object.forward(), toSight) <= 0) continue;
        nearest = &object;
        nearestDistance = distance;
    }
    return nearest;
}

GameObject* RidePlayer::Machine(const Scene& scene, const Vec3& sight) {
    GameObject* current = machine_.TryGet();
    // Staying on the current machine keeps the aim from jumping between two at similar distances,
    // and keeps Lead's samples on one object.
    if (current && Live(*current) && current->tag == "goal") return current;
    GameObject* nearest = nullptr;
    float nearestDistance = INFINITY;
    for (const auto& owned : scene.objects()) {
        GameObject& object = *owned;
        if (object.tag != "goal" || !Live(object)) continue;
        const float distance = glm::length(Middle(object) - sight);
        if (distance < nearestDistance) {
            nearest = &object;
            nearestDistance = distance;
        }
    }
    machine_ = nearest;
    // Drops the old sample, or Lead would read the gap between two machines as speed.
    lastTime_ = -1;
    return nearest;
}

Vec3 RidePlayer::Lead(const GameObject& machine, const Vec3& sight, float rocketSpeed, double now) {
    const Vec3 at = Middle(machine);
    Vec3 velocity{0};
    // The first sample of a target gives no velocity, and equal times would divide by zero. After
    // frames spent on a rocket this is the average velocity over the gap.
    if (lastTime_ >= 0 && now > lastTime_) velocity = (at - lastSeen_) / static_cast<float>(now - lastTime_);
    lastSeen_ = at;
    lastTime_ = now;
    if (rocketSpeed <= 0) return at;
    // Flight time is taken to the present position: at distance 100 and rocket speed 50 it is 2
    // seconds, so a machine moving at 10 is aimed at 20 ahead.
    return at + velocity * (glm::length(at - sight) / rocketSpeed);
}

}  // namespace vr
