#include "platform/animation/AnimationSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/animation/Animator.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

namespace {
AnimationSystem::CullingHooks& Hooks() {
    static AnimationSystem::CullingHooks hooks;
    return hooks;
}

float MaxAbs(const Vec3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

bool SphereInView(const AnimatorView& v, const Vec3& centre, float radius) {
    const Vec3 d = v.toView * (centre - v.apex);
    if (d.z < -radius || d.z - radius > v.far) return false;
    return std::abs(d.x) <= d.z * v.tanX + radius * v.secX && std::abs(d.y) <= d.z * v.tanY + radius * v.secY;
}
}  // namespace

AnimationSystem::AnimationSystem(Scene& scene) : SceneSystem(scene) {
    keeper_.system = this;
    scene.SetPoseKeeper(&keeper_);
}

AnimationSystem::~AnimationSystem() {
    if (scene().poseKeeper() == &keeper_) scene().SetPoseKeeper(nullptr);
}

AnimationSystem* AnimationSystem::Of(Scene& scene) { return scene.GetSystem<AnimationSystem>(); }

void AnimationSystem::SetCullingHooks(const CullingHooks& hooks) { Hooks() = hooks; }

bool AnimationSystem::Seen(Animator& a) {
    const CullingHooks& hooks = Hooks();
    if (!hooks.gatherViews || !hooks.measure) return true;
    Animator::CullBound& bound = a.cullBound;
    if (!bound.known) {
        bound.known = true;
        bound.cullable = hooks.measure(a, bound.radius);
        const GameObject& centre = *a.cullCentre();
        bound.centreMoves = a.Animates(centre);
        bound.centre = bound.centreMoves ? Vec3(0) : a.gameObject().InverseTransformPoint(centre.position());
    }
    if (!bound.cullable) return true;
    // The centre's place on the object, unless the animation itself moves it: one world pose
    // read instead of the whole chain down to the centre.
    const GameObject& object = a.gameObject();
    const Vec3 centre = bound.centreMoves ? a.cullCentre()->position() : object.TransformPoint(bound.centre);
    const float radius = bound.radius * MaxAbs(object.lossyScale()) + kCullMargin;
    // A reach that is not a number (a broken scale) is seen: the test below would say no.
    if (!(radius < std::numeric_limits<float>::infinity())) return true;
    for (const AnimatorView& v : views_)
        if (SphereInView(v, centre, radius)) return true;
    return false;
}

void AnimationSystem::AfterUpdate(float dt) {
    if (Hooks().gatherViews) Hooks().gatherViews(scene(), views_);
    seenLastFrame = culledLastFrame = 0;
    if (++pass_ == 0) pass_ = 1;
    // A horde's animators and bones lie all over memory, and posing one waits mostly for its
    // bones to be fetched: the loop asks for what the animators a few places ahead will read
    // (the animator, then its lists, then its bones), each step once the one before has come.
    // An index loop: a pose change adds or removes nothing today, but stays safe if one ever does.
    constexpr size_t kObjectAhead = 6, kListsAhead = 3, kBonesAhead = 1;
    bool waiting = false;
    shared_.Clear();
    for (size_t i = 0; i < animators.size(); ++i) {
        if (i + kObjectAhead < animators.size()) {
            const char* at = reinterpret_cast<const char*>(animators[i + kObjectAhead]);
            for (size_t line = 0; line < sizeof(Animator); line += 64) __builtin_prefetch(at + line);
        }
        if (i + kListsAhead < animators.size()) animators[i + kListsAhead]->PrefetchLists();
        Animator& a = *animators[i];
        a.Step(dt);
        bool seen = true;
        if (a.cullingMode == Animator::CullingMode::CullTransforms) {
            seen = Seen(a);
            a.cullBound.seen = seen;
            ++(seen ? seenLastFrame : culledLastFrame);
        }
        // Bones are fetched for the animators that will likely write them: those seen last frame.
        if (i + kBonesAhead < animators.size()) {
            const Animator& next = *animators[i + kBonesAhead];
            if (next.cullingMode == Animator::CullingMode::AlwaysAnimate || next.cullBound.seen) next.PrefetchBones();
        }
        a.Pose(seen, &shared_);
        if (a.poseWaits()) {
            waiting = true;
            a.gameObject().poseWaitPass_ = pass_;
        }
    }
    anyWaiting_ = waiting;
    shared_.Clear();
}

void AnimationSystem::CatchUpPose(GameObject& part) {
    if (!anyWaiting_) return;
    // Only the objects whose animator left its pose waiting in the last pass are looked into:
    // the physics asks for every ragdoll part it places, and most have nothing waiting.
    for (GameObject* o = &part; o; o = o->parent()) {
        if (o->poseWaitPass_ != pass_) continue;
        o->poseWaitPass_ = 0;  // up to date now, for the rest of the ragdoll's parts
        for (const auto& c : o->components())
            if (auto* a = c->As<Animator>()) a->CatchUpPose();
    }
}

void AnimationSystem::CatchUpPoses() {
    if (!anyWaiting_) return;
    for (Animator* a : animators) a->CatchUpPose();
}

void RegisterAnimationComponents(Registry& registry) { registry.Add<Animator>(); }

void RegisterAnimationSystems(Engine& engine) {
    engine.RegisterSystem([](Scene& scene) { return std::make_unique<AnimationSystem>(scene); });
}

}  // namespace vr
