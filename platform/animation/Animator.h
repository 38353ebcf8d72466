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
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Registry.h"

namespace vr {

class Animator : public Component {
    VR_COMPONENT(Animator)
public:
    Asset<AnimatorController> runtimeAnimatorController;  // "controller"
    float speed = 1;                                       // multiplies the state's time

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

    // Moves on by `dt` seconds: transitions, then the pose (the presentation system calls it).
    void Advance(float dt);
    // Hints for the system that advances a horde's animators one after another: fetch ahead
    // what this animator's next Advance reads (its own lists, then its bones' transforms, once
    // the lists are in), so that the memory is there when it runs. No effect on anything else.
    void PrefetchLists() const;
    void PrefetchBones() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    // Makes sure the values below belong to the current controller.
    void Bind();
    int ParamIndex(std::string_view param, AnimatorController::ParamType type);
    int ParamIndex(const AnimatorParameter& param, AnimatorController::ParamType type);
    int Unknown(std::string_view param, AnimatorController::ParamType type);
    void Enter(int state);
    void ApplyPose();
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
    std::vector<std::string> warned_;
    int state_ = -1;
    float stateTime_ = 0;
    bool entered_ = false;
};

}  // namespace vr
