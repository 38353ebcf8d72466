/*
 * Drives the head camera one frame at a time through a single player object that remembers what it
 * is looking at. A frame is offered to the ride first, then to a live target, and falls to chores
 * when neither takes it. Targets and chores are both picked by scanning the scene's objects,
 * measuring the distance to an aim point and testing sight with a ray. The current target, the
 * current chore and the lists of locks and points already dealt with persist between frames, so
 * one player must serve the whole run. Both paths end in the shared turning function, which caps
 * the angle per frame.
 */
#include "app/Autoplay.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/RidePlayer.h"
#include "app/Sim.h"
#include "interaction/Bomb.h"
#include "interaction/Key.h"
#include "interaction/PlayerInteraction.h"
#include "interaction/RayTeleport.h"
#include "missions/MissionStage.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Engine.h"
#include "platform/view/Gaze.h"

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
        // When the ride takes the frame, the target and chore below stay as they were, and the
        // chore's clocks stand still.
        if (ride_.Frame(engine, *head, options_.turnRate)) return;

        GameObject* current = target_.TryGet();
        // Keeping a target that is still in sight stops the head from swinging between two at
        // similar distances. Choose may also return one that is out of sight; that one fails this
        // test on the next frame, so the choice is made afresh until something comes into sight.
        if (!current || !IsLiveTarget(*current) || !InSight(scene, eye, *current)) current = Choose(scene, *head);
        target_ = current;
        if (current) {
            TurnToward(*head, AimPoint(*current) - eye, engine.time.deltaTime);
            return;
        }
        // Reached only with no live target in the scene, because Choose falls back to a hidden one
        // before it returns null.
        DoChores(scene, *head, engine.time.deltaTime);
    }

private:
    // --- Chores: items and teleport points, once no target is left ------------------------------
    enum class ChoreKind { Key, Bomb, Lock, Point };
    // The two clocks start at zero for a new chore. Time rested adds up over separate glances: it
    // is not reset when the gaze slips off.
    struct Chore {
        Ref<GameObject> object;
        ChoreKind kind = ChoreKind::Key;
        float rested = 0;   // seconds of gaze on it
        float elapsed = 0;  // seconds since it was chosen
    };

    void DoChores(const Scene& scene, GameObject& head, float dt) {
        // Finished dereferences the object, so the alive test must come first. A chore whose
        // object is already gone is replaced below without being recorded.
        if (chore_.object.alive() && Finished(scene, chore_)) {
            if (chore_.kind == ChoreKind::Key) triedLocks_.clear();  // a new key may open a lock tried before
            Forget(chore_);
            chore_ = {};
        }
        // Runs in the same frame as the reset above, so no frame is lost between two chores.
        if (!chore_.object.alive()) chore_ = ChooseChore(scene, head);
        GameObject* object = chore_.object.TryGet();
        if (!object) return;
        TurnToward(head, AimPoint(*object) - head.position(), dt);
        // Counts the time spent turning and the time something blocks the ray, so a chore that
        // never gets any gaze still times out.
        chore_.elapsed += dt;
        RaycastHit hit;
        if (CastGaze(head, hit, kTeleportReach)) {
            const GameObject* met = hit.gameObject.TryGet();
            if (met && (met == object || met->IsChildOf(object))) chore_.rested += dt;
        }
    }

    // Whether the game has handled the chore (or it is to be given up).
    bool Finished(const Scene& scene, const Chore& chore) const {
        // The caller must have checked that the reference is alive.
        const GameObject& object = *chore.object;
        if (!object.activeInHierarchy() || object.destroying()) return true;
        // With a dwell time of 1 second, a key or bomb is given up after more than 3 seconds of
        // gaze, while a lock is already done at just over 1.05 seconds by its own case below.
        if (chore.elapsed > options_.choreTimeout || chore.rested > 3 * DwellOf(scene, chore.kind)) return true;
        switch (chore.kind) {
            case ChoreKind::Key: return !UsableKey(object);
            case ChoreKind::Bomb: return !UsableBomb(object);
            // A lock keeps no open state: one dwell of gaze has offered it the backpack.
            case ChoreKind::Lock: return chore.rested > DwellOf(scene, chore.kind) + 0.05f;
            case ChoreKind::Point: return !ColliderOn(object);
        }
        return true;
    }

    // Keys and bombs are not recorded: what rules them out later is their own state, so one given
    // up while still usable can be chosen again.
    void Forget(const Chore& chore) {
        if (chore.kind == ChoreKind::Lock) triedLocks_.push_back(chore.object);
        if (chore.kind == ChoreKind::Point) visitedPoints_.push_back(chore.object);
    }

    // Looked up in the scene on each call, so it follows the components present now. The fallbacks
    // of 2 seconds for a point and 1 for the rest keep the limits finite when the component is
    // absent.
    static float DwellOf(const Scene& scene, ChoreKind kind) {
        if (kind == ChoreKind::Point) {
            const auto* teleport = scene.FindObjectOfType<RayTeleport>();
            return teleport ? teleport->setTimer : 2;
        }
        const auto* hand = scene.FindObjectOfType<PlayerInteraction>();
        return hand ? hand->dwellTime() : 1;
    }

    // For a teleport point this is the whole test of being done: once its box leaves the physics
    // world, the chore is finished and the point is no longer a candidate.
    static bool ColliderOn(const GameObject& object) {
        const auto* box = object.GetComponent<BoxCollider>();
        return box && box->inWorld();
    }
    static bool UsableKey(const GameObject& object) {
        const auto* key = object.GetComponent<Key>();
        return key && key->enabled();
    }
    static bool UsableBomb(const GameObject& object) {
        const auto* bomb = object.GetComponent<Bomb>();
        return bomb && !bomb->bombActive && ColliderOn(object);
    }
    // Compares by identity, so two objects with the same name or tag are separate entries.
    static bool Listed(const std::vector<Ref<GameObject>>& list, const GameObject& object) {
        return std::find(list.begin(), list.end(), &object) != list.end();
    }
    // Inside the trigger volume of a mission exit.
    static bool AtAnExit(const Scene& scene, const GameObject& point) {
        // The point is tested 0.1 above its position, so one lying level with the bottom face of
        // the volume still falls inside it.
        for (const MissionStage* exit : scene.FindObjectsOfType<MissionStage>())
            if (const auto* volume = exit->gameObject().GetComponent<BoxCollider>())
                if (volume->bounds().Contains(point.position() + Vec3(0, 0.1f, 0))) return true;
        return false;
    }

    Chore ChooseChore(const Scene& scene, const GameObject& head) const {
        const Vec3 eye = head.position();
        const auto* hand = scene.FindObjectOfType<PlayerInteraction>();
        const bool canTeleport = scene.FindObjectOfType<RayTeleport>() != nullptr;
        // Without the hand component the reach is 0, which rules out items at any distance and
        // leaves the teleport points.
        const float reach = hand ? hand->rayDistance : 0;
        // Ranks: an item, a teleport point, a point at an exit; the nearest within the best rank.
        GameObject* best[3] = {nullptr, nullptr, nullptr};
        ChoreKind bestKind[3] = {};
        float bestDistance[3] = {INFINITY, INFINITY, INFINITY};
        for (const auto& owned : scene.objects()) {
            GameObject* object = owned.get();
            if (!object->activeInHierarchy() || object->destroying()) continue;
            const std::string& tag = object->tag;
            int rank;
            ChoreKind kind;
            float limit;
            // Each branch must set rank, kind and limit together, since they have no initial
            // values; an object that matches no branch is skipped before they are read.
            if (tag == "KeyObject" && UsableKey(*object)) rank = 0, kind = ChoreKind::Key, limit = reach;
            else if (tag == "Bomb" && UsableBomb(*object)) rank = 0, kind = ChoreKind::Bomb, limit = reach;
            else if (tag == "Loker" && !Listed(triedLocks_, *object)) rank = 0, kind = ChoreKind::Lock, limit = reach;
            else if (tag == "TeleportPoint" && canTeleport && ColliderOn(*object) && !Listed(visitedPoints_, *object))
                rank = AtAnExit(scene, *object) ? 2 : 1, kind = ChoreKind::Point, limit = kTeleportReach;
            else continue;
            const float distance = glm::length(AimPoint(*object) - eye);
            // The cheap distance tests run before the sight ray, so a ray is cast only for an
            // object that would become the new best of its rank. At equal distance the earlier
            // object stays.
            if (distance > limit || distance >= bestDistance[rank] || !InSight(scene, eye, *object)) continue;
            best[rank] = object;
            bestKind[rank] = kind;
            bestDistance[rank] = distance;
        }
        // Rank outweighs distance: a key 4 metres away is chosen before a teleport point 1 metre
        // away.
        for (int rank = 0; rank < 3; ++rank)
            if (best[rank]) return Chore{best[rank], bestKind[rank]};
        // An empty reference is not alive, so DoChores does nothing this frame and searches again
        // on the next.
        return {};
    }

    // Used both as the limit for choosing a point and as the ray length when resting on a chore,
    // so a point's aim point is within the ray's length when it is chosen.
    static constexpr float kTeleportReach = 30;  // the gaze teleport's ray, metres

    static bool InSight(const Scene& scene, const Vec3& eye, const GameObject& object) {
        const Vec3 toTarget = AimPoint(object) - eye;
        const float distance = glm::length(toTarget);
        // A target at the eye itself gives no usable ray direction, so it counts as not in sight.
        if (distance < 1e-4f) return false;
        RaycastHit hit;
        // The ray runs 1 unit past the aim point, so a surface slightly behind that point can
        // still be met: a target 10 away is tested with a ray of 11.
        if (!Raycast(scene, eye, toTarget, hit, distance + 1.0f, LayerBit(11))) return false;
        const GameObject* met = hit.gameObject.TryGet();
        return met && (met == &object || met->IsChildOf(&object));
    }

    GameObject* Choose(const Scene& scene, const GameObject& head) const {
        const Vec3 eye = head.position();
        const Vec3 gaze = head.forward();
        // Comparing cosines avoids an acos for each object. The cosine falls as the angle grows:
        // at 60 degrees it is 0.5, so a dot product of 0.5 or more means within view.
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
            // The ranks are nested: a live target enters the last one, one in sight also the
            // middle one, one in view all three. A target in view at 20 metres therefore wins over
            // one in sight behind the player at 5.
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
        // At 120 degrees per second, a frame of 0.02 seconds allows 2.4 degrees.
        TurnHeadToward(head, direction, options_.turnRate * dt);
    }

    AutoplayOptions options_;
    RidePlayer ride_;  // with a bazooka in the scene: rockets first, then machines
    // Held as a reference rather than a raw pointer, because the object may be destroyed between
    // frames.
    Ref<GameObject> target_;
    Chore chore_;
    // Emptied when a key chore ends, whether the key was taken or given up.
    std::vector<Ref<GameObject>> triedLocks_;
    // Holds points that were given up as well as those reached, and is kept for the player's
    // lifetime.
    std::vector<Ref<GameObject>> visitedPoints_;
};

}  // namespace

void TurnHeadToward(GameObject& head, const Vec3& direction, float maxDegrees) {
    if (glm::length(direction) < 1e-4f) return;
    const Vec3 want = glm::normalize(direction);
    const Vec3 now = head.forward();
    // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN;
    // the clamp prevents that.
    const float angle = std::acos(std::clamp(glm::dot(now, want), -1.0f, 1.0f));
    const float step = glm::radians(maxDegrees);
    Vec3 next = want;
    // A remaining angle within the step lands exactly on the wanted direction, so the head does
    // not overshoot and tremble around it. With 90 degrees to go and a step of 2.4, it turns 2.4.
    if (angle > step) {
        Vec3 axis = glm::cross(now, want);
        // Opposite directions have a zero cross product, which cannot be normalized into an axis.
        if (glm::length(axis) < 1e-6f) axis = kUp;  // straight behind: turn about the vertical
        next = glm::angleAxis(step, glm::normalize(axis)) * now;
    }
    // Rebuilding the rotation from a direction and the up vector discards any roll that the turn
    // about a slanted axis would add.
    head.SetRotation(LookRotation(next, kUp));
}

std::function<void(Engine&)> MakeAutoplay(AutoplayOptions options) {
    // Copies of the returned function share this one player, and with it the target, the chore and
    // the lists.
    auto player = std::make_shared<AutoplayPlayer>(options);
    return [player](Engine& engine) { player->Frame(engine); };
}

void RegisterAutoplay() {
    // Each call of the factory makes a new player with default options and empty lists.
    SetAutoplayFactory([] { return MakeAutoplay(); });
}

}  // namespace vr
