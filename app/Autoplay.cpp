#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/Sim.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"

namespace vr {

namespace {

bool IsLiveTarget(const GameObject& object) {
    return object.activeInHierarchy() && !object.destroying() &&
           (object.tag == "goal" || object.tag == "goalAnother");
}

// Where to look on a target: the middle of its collider, else its origin.
Vec3 AimPoint(const GameObject& object) {
    if (const auto* collider = object.GetComponent<Collider>(); collider && collider->inWorld())
        return collider->bounds().center();
    return object.position();
}

class AutoplayPlayer {
public:
    explicit AutoplayPlayer(AutoplayOptions options) : options_(options) {}

    void Frame(Engine& engine) {
        Scene& scene = engine.scene();
        GameObject* head = scene.FindWithTag("MainCamera");
        if (!head) return;
        const Vec3 eye = head->position();

        GameObject* current = target_.TryGet();
        if (!current || !IsLiveTarget(*current) || !InSight(scene, eye, *current)) current = Choose(scene, *head);
        target_ = current;
        if (current) TurnToward(*head, AimPoint(*current) - eye, engine.time.deltaTime);
    }

private:
    static bool InSight(const Scene& scene, const Vec3& eye, const GameObject& object) {
        const Vec3 toTarget = AimPoint(object) - eye;
        const float distance = glm::length(toTarget);
        if (distance < 1e-4f) return false;
        RaycastHit hit;
        if (!Raycast(scene, eye, toTarget, hit, distance + 1.0f, LayerBit(11))) return false;
        const GameObject* met = hit.gameObject.TryGet();
        return met && (met == &object || met->IsChildOf(&object));
    }

    GameObject* Choose(const Scene& scene, const GameObject& head) const {
        const Vec3 eye = head.position();
        const Vec3 gaze = head.forward();
        const float cosView = std::cos(glm::radians(options_.viewAngle));
        GameObject* best[3] = {nullptr, nullptr, nullptr};  // in view, in sight, any
        float bestDistance[3] = {INFINITY, INFINITY, INFINITY};
        auto offer = [&](int rank, GameObject* object, float distance) {
            if (distance < bestDistance[rank]) {
                best[rank] = object;
                bestDistance[rank] = distance;
            }
        };
        for (const auto& owned : scene.objects()) {
            GameObject* object = owned.get();
            if (!IsLiveTarget(*object)) continue;
            const Vec3 toTarget = AimPoint(*object) - eye;
            const float distance = glm::length(toTarget);
            offer(2, object, distance);
            if (!InSight(scene, eye, *object)) continue;
            offer(1, object, distance);
            if (distance > 1e-4f && glm::dot(toTarget / distance, gaze) >= cosView) offer(0, object, distance);
        }
        for (GameObject* object : best)
            if (object) return object;
        return nullptr;
    }

    // Turns the gaze toward `direction` by at most the turn rate, keeping the head upright.
    void TurnToward(GameObject& head, const Vec3& direction, float dt) const {
        if (glm::length(direction) < 1e-4f) return;
        const Vec3 want = glm::normalize(direction);
        const Vec3 now = head.forward();
        const float angle = std::acos(std::clamp(glm::dot(now, want), -1.0f, 1.0f));
        const float step = glm::radians(options_.turnRate) * dt;
        Vec3 next = want;
        if (angle > step) {
            Vec3 axis = glm::cross(now, want);
            if (glm::length(axis) < 1e-6f) axis = kUp;  // straight behind: turn about the vertical
            next = glm::angleAxis(step, glm::normalize(axis)) * now;
        }
        head.SetRotation(LookRotation(next, kUp));
    }

    AutoplayOptions options_;
    Ref<GameObject> target_;
};

}  // namespace

std::function<void(Engine&)> MakeAutoplay(AutoplayOptions options) {
    auto player = std::make_shared<AutoplayPlayer>(options);
    return [player](Engine& engine) { player->Frame(engine); };
}

void RegisterAutoplay() {
    SetAutoplayFactory([] { return MakeAutoplay(); });
}

}  // namespace vr
