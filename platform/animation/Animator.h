#pragma once
// Plays an animation controller (AnimatorController.h) on its object: keeps the int and bool
// parameter values, follows the controller's transitions, and poses the animated objects every
// frame after the Update hooks.
//
// Switching the component off freezes the pose where it is; switching it on again goes on from
// there. The first time it runs it enters the controller's default state.
//
// Replacing the controller (`runtimeAnimatorController = other`) starts over with the new
// controller: its parameter defaults and its default state, noticed at the next call or frame.
//
// Culling (`cullingMode` CullTransforms): while no camera can see the object (AnimationSystem
// decides each frame, from the cameras' views and the reach of the object's meshes) the
// controller goes on exactly as always (parameters, transitions, state time), and position keys
// are still written, but the bones' turns are not: they wait. They are written the moment the
// object comes into view, before the animator moves to another state or is switched off, and
// whenever the game needs the parts where they truly are: the physics asks before it places a
// waiting ragdoll part (a ray, overlap or trigger that may meet it, a body that falls), and so
// does the sim dump (Scene::CatchUpPose). Code that reads a bone's transform itself calls
// CatchUpPose() first. An object with other colliders or dynamic bodies on its animated parts
// always animates.
//
// Parameters: setting or reading a name the controller does not have writes one line to the
// log (once per name) and changes nothing; reading it gives 0 / false. Costs: by name, a short
// string compare per parameter of the controller; by AnimatorParameter (AnimatorController.h),
// an int compare per parameter. No allocation.
//
//     const AnimatorParameter kStage("Stage");   // once
//     anim->SetInteger(kStage, 2);               // every frame
//     anim->Play("Open");

#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimatorController.h"
#include "platform/animation/SharedPoses.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace vr {

class Animator : public Component {
    VR_COMPONENT(Animator)
public:
    enum class CullingMode { AlwaysAnimate, CullTransforms };

    Asset<AnimatorController> runtimeAnimatorController;  // "controller"
    float speed = 1;                                       // multiplies the state's time
    CullingMode cullingMode = CullingMode::AlwaysAnimate;

    void SetBool(std::string_view param, bool value);
    void SetInteger(std::string_view param, int value);
    bool GetBool(std::string_view param);
    int GetInteger(std::string_view param);
    void SetBool(const AnimatorParameter& param, bool value);
    void SetInteger(const AnimatorParameter& param, int value);
    bool GetBool(const AnimatorParameter& param);
    int GetInteger(const AnimatorParameter& param);
    // Jumps to `state` at its start. An unknown state is logged and changes nothing.
    void Play(std::string_view state);

    // The state playing now ("" without a controller) and seconds into it.
    std::string_view currentState();
    float stateTime() const { return stateTime_; }
    // Every parameter's value by name (bools as 0 and 1), for the sim dump.
    Json ParameterValues();
    bool IsInState(std::string_view state) { return currentState() == state; }

    // Moves on by `dt` seconds: transitions, then the pose.
    void Advance(float dt) {
        Step(dt);
        Pose(true);
    }
    // The two halves of Advance, for the system that decides in between whether the object is
    // seen: Step runs the transitions and the clock; Pose writes the pose, or (`seen` false and
    // culling on) writes the position keys and leaves the turns waiting. With `shared`, the
    // poses come from (and go into) the pass's shared poses.
    void Step(float dt);
    void Pose(bool seen, SharedPoses* shared = nullptr);
    // Writes the pose now if its turns wait. Cheap when nothing waits. (The physics asks for
    // the waiting ragdolls it places: the bones, which no walk fetched ahead, are all asked
    // for at once before the first is written.)
    void CatchUpPose() {
        if (!poseWaits_) return;
        PrefetchBones();
        ApplyPose();
    }
    bool poseWaits() const { return poseWaits_; }
    // Whether a track of the state playing now moves `object`.
    bool Animates(const GameObject& object) const;
    // Hints for the system that advances a horde's animators one after another: fetch ahead
    // what this animator's next Advance reads (its own lists, then its bones' transforms, once
    // the lists are in), so that the memory is there when it runs. No effect on anything else.
    // PrefetchLists also fetches the part that a culled animator marks moved while its turns
    // wait, when it was culled in the last frame: most of a spread horde is out of view.
    void PrefetchLists() const;
    void PrefetchBones() const;

    void OnEnable() override;
    void OnDisable() override;

    // Where the sphere that holds the object's meshes is centred: the nearest object above (or
    // at) every part the state playing now animates, else the animator's own object.
    const GameObject* cullCentre() const {
        const GameObject* root = poseRoot_.TryGet();
        return root ? root : &gameObject();
    }
    // Kept for the system that decides whether the object is seen: the radius round
    // cullCentre() (in the animator's object's units) that its meshes stay within in every pose
    // of the state playing now, and whether its pose may wait at all; taken again when a state
    // starts.
    struct CullBound {
        float radius = 0;
        Vec3 centre{0};            // cullCentre() on the object (in its own space)...
        bool centreMoves = false;  // ...unless a track moves it
        bool cullable = false;
        bool known = false;
        bool seen = true;  // in the last frame
    };
    CullBound cullBound;

private:
    // Makes sure the values below belong to the current controller.
    void Bind();
    int ParamIndex(std::string_view param, AnimatorController::ParamType type);
    int ParamIndex(const AnimatorParameter& param, AnimatorController::ParamType type);
    int Unknown(std::string_view param, AnimatorController::ParamType type);
    void Enter(int state);
    void ApplyPose(SharedPoses* shared = nullptr);
    // Culled: the position keys only; the turns wait (see CatchUpPose).
    void WaitPose();
    void ResolveTargets();

    std::shared_ptr<AnimatorController> bound_;  // held, so a replaced controller cannot be mistaken for a new one
    std::vector<int> values_;
    // The (parameter, value) pairs that a "wasSetTo" condition watches, and whether each was set
    // since the last frame.
    struct Latch {
        int parameter;
        int value;
        bool set;
    };
    std::vector<Latch> latches_;
    void Latch(int parameter, int value);
    // Sets parameter `index` (nothing for -1, an unknown one) and latches the value.
    void SetValue(int index, int value);
    bool Latched(int parameter, int value) const;
    // Per track of the current state: the animated object, and where it was when found (read
    // only to fetch it ahead; the reference says whether it is still there).
    struct Target {
        Ref<GameObject> ref;
        const void* at;
    };
    std::vector<Target> targets_;
    // The nearest object above (or at) every animated part: marking it moved while the turns
    // wait lets the physics know that the parts below may not be where it has them.
    Ref<GameObject> poseRoot_;
    const void* poseRootAt_ = nullptr;  // where poseRoot_ was when found: read only to fetch it ahead
    bool poseWaits_ = false;
    bool statePlacesParts_ = false;  // a track of the current state has position keys
    std::vector<std::string> warned_;
    int state_ = -1;
    float stateTime_ = 0;
    bool entered_ = false;
    // No transition can start until a parameter is set or another state entered: the last try
    // found none, with the same state, the same values and no latch set since (every latch is
    // cleared after a try, and conditions with fewer latches set hold no more often).
    bool settled_ = false;
};

}  // namespace vr
