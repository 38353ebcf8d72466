/*
 * Each function looks up the scene's PhysicsWorld and passes the query or debug line on to it. A
 * scene without a world answers as an empty one would: false, null, zero or an empty list, and
 * draws nothing. No state is kept here; the world brings moved objects up to date inside its own
 * queries.
 */
#include "platform/physics/Physics.h"

#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Scene.h"

namespace vr {

bool Raycast(const Scene& scene, const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
             uint32_t layerMask) {
    PhysicsWorld* world = PhysicsWorld::Of(scene);
    return world && world->Raycast(origin, direction, &hit, maxDistance, layerMask);
}

bool Raycast(const Scene& scene, const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask) {
    PhysicsWorld* world = PhysicsWorld::Of(scene);
    return world && world->Raycast(origin, direction, nullptr, maxDistance, layerMask);
}

const GameObject* RaycastObject(const Scene& scene, const Vec3& origin, const Vec3& direction, float maxDistance,
                                uint32_t layerMask) {
    PhysicsWorld* world = PhysicsWorld::Of(scene);
    const GameObject* object = nullptr;
    // The world sets this only on a hit, so a miss leaves it null.
    if (world) world->Raycast(origin, direction, nullptr, maxDistance, layerMask, &object);
    return object;
}

int OverlapSphere(const Scene& scene, const Vec3& center, float radius, std::span<Collider*> out, uint32_t layerMask) {
    PhysicsWorld* world = PhysicsWorld::Of(scene);
    return world ? world->OverlapSphere(center, radius, out, layerMask) : 0;
}

std::vector<Ref<Collider>> OverlapSphere(const Scene& scene, const Vec3& center, float radius, uint32_t layerMask) {
    std::vector<Ref<Collider>> result;
    PhysicsWorld* world = PhysicsWorld::Of(scene);
    if (!world) return result;
    Collider* buffer[64];
    int n = world->OverlapSphere(center, radius, buffer, layerMask);
    // The count covers what did not fit too: 70 found means 64 were written, and a second query
    // with room for 70 is needed.
    if (n <= 64) {
        result.assign(buffer, buffer + n);
        return result;
    }
    std::vector<Collider*> all(n);
    n = world->OverlapSphere(center, radius, all, layerMask);
    // Clamped to the list's size because n counts everything found, not what was written.
    result.assign(all.begin(), all.begin() + std::min<size_t>(n, all.size()));
    return result;
}

void DrawRay(const Scene& scene, const Vec3& start, const Vec3& direction, Color color) {
    if (PhysicsWorld* world = PhysicsWorld::Of(scene)) world->AddDebugLine(start, start + direction, color);
}

void DrawWireSphere(const Scene& scene, const Vec3& center, float radius, Color color) {
    PhysicsWorld* world = PhysicsWorld::Of(scene);
    // AddDebugLine checks recordRays as well; checking here saves working out 75 points for
    // nothing.
    if (!world || !world->recordRays) return;
    // Three circles, about the x, y and z axes, of 24 segments each.
    constexpr int kSegments = 24;
    for (int axis = 0; axis < 3; ++axis) {
        Vec3 previous{0};
        // 25 points give 24 segments: the first only sets previous, and the last returns to the
        // starting angle to close the circle.
        for (int i = 0; i <= kSegments; ++i) {
            const float a = glm::two_pi<float>() * static_cast<float>(i) / kSegments;
            const float c = std::cos(a) * radius, s = std::sin(a) * radius;
            const Vec3 p = center + (axis == 0 ? Vec3(0, c, s) : axis == 1 ? Vec3(c, 0, s) : Vec3(c, s, 0));
            if (i > 0) world->AddDebugLine(previous, p, color);
            previous = p;
        }
    }
}

}  // namespace vr
