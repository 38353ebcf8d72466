/*
 * Plays a controller's state machine on an object and writes the sampled tracks to its parts.
 * Setters store parameter values and unsettle the machine; Step then tries the transitions and
 * advances the clock, and Pose either writes the bones or leaves them waiting. Most entry points
 * call Bind first, so a swapped controller is picked up on the next use. Entering a state resolves
 * its tracks to objects, and the posing, culling and prefetching code all work from that target
 * list.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/animation/AnimationSystem.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace vr {

using Controller = AnimatorController;

void Animator::Describe(TypeBuilder<Animator>& t) {
    t.Field("controller", &Animator::runtimeAnimatorController, "the animation controller (animators/*.json) whose states and transitions it plays");
    t.Field("speed", &Animator::speed, "multiplies the time of every state; 0 holds the pose");
    t.Enum<CullingMode>("CullingMode", {{"AlwaysAnimate", CullingMode::AlwaysAnimate}, {"CullTransforms", CullingMode::CullTransforms}});
    t.Field("cullingMode", &Animator::cullingMode,
            "AlwaysAnimate, or CullTransforms: while no camera sees the object its bones' turns wait (states and events go on)");
    // Both this and the parameters below bind first, so they describe a newly assigned controller
    // even before its first Step.
    t.Live("state", [](Animator& a) { return std::string(a.currentState()); }, "the state playing now");
    t.Live("stateTime", [](Animator& a) { return a.stateTime(); }, "seconds into the state playing now");
    t.Live("parameters", [](Animator& a) { return a.ParameterValues(); },
           "each parameter's value now, by name (bools as 0 and 1)");
    t.Op("Play", static_cast<void (Animator::*)(std::string_view)>(&Animator::Play));
}

void Animator::Bind() {
    const std::shared_ptr<Controller>& c = runtimeAnimatorController.ptr;
    // Cheap when nothing changed, which is why it can head so many methods.
    if (c == bound_) return;
    // The old controller's pose stays on the parts its successor does not animate.
    CatchUpPose();
    poseWaits_ = false;
    bound_ = c;
    values_.clear();
    targets_.clear();
    // -1 means no state yet; Step enters the default one.
    state_ = -1;
    stateTime_ = 0;
    entered_ = false;
    settled_ = false;
    if (!c) return;
    values_.reserve(c->parameters.size());
    for (const auto& p : c->parameters) values_.push_back(p.defaultValue);
    latches_.clear();
    for (const auto& t : c->transitions)
        for (const auto& cond : t.conditions)
            if (cond.test == Controller::Test::WasSetTo && !Latched(cond.parameter, cond.value))
                latches_.push_back({cond.parameter, cond.value, false});
}

// Remembers that a value was set even if it is overwritten before the next Step. Setting 3 and
// then 0 in one frame still satisfies a WasSetTo 3 condition. Values that no such condition names
// match no entry and are dropped.
void Animator::Latch(int parameter, int value) {
    for (auto& l : latches_)
        if (l.parameter == parameter && l.value == value) l.set = true;
}

bool Animator::Latched(int parameter, int value) const {
    for (const auto& l : latches_)
        if (l.parameter == parameter && l.value == value) return l.set;
    return false;
}

// The index returned is also the index into values_, which Bind fills in parameter order. Name and
// type must both match: asking for a bool as an int gives -1.
int Animator::ParamIndex(std::string_view param, Controller::ParamType type) {
    Bind();
    if (bound_) {
        for (size_t i = 0; i < bound_->parameters.size(); ++i)
            if (bound_->parameters[i].name == param && bound_->parameters[i].type == type) return static_cast<int>(i);
    }
    return Unknown(param, type);
}

int Animator::ParamIndex(const AnimatorParameter& param, Controller::ParamType type) {
    Bind();
    if (bound_) {
        for (size_t i = 0; i < bound_->parameters.size(); ++i)
            if (bound_->parameters[i].id == param.id() && bound_->parameters[i].type == type) return static_cast<int>(i);
    }
    return Unknown(param.name(), type);
}

// The returned -1 makes setters do nothing and getters give false or 0. Names are remembered
// without their type and survive a change of controller.
int Animator::Unknown(std::string_view param, Controller::ParamType type) {
    // Say it once per name: content errors should be seen, not flood the log every frame.
    if (std::find(warned_.begin(), warned_.end(), param) == warned_.end()) {
        warned_.emplace_back(param);
        engine().log.Write(fmt::format("Animator on '{}': the controller {} has no {} parameter '{}'", gameObject().Path(),
                                       bound_ ? "'" + bound_->name + "'" : "(none)",
                                       type == Controller::ParamType::Int ? "int" : "bool", param));
    }
    return -1;
}

void Animator::SetValue(int index, int value) {
    if (index < 0) return;
    values_[index] = value;
    Latch(index, value);
    // Unsettles even when the value is unchanged, because a WasSetTo condition cares about the act
    // of setting.
    settled_ = false;
}

void Animator::SetBool(std::string_view param, bool value) {
    SetValue(ParamIndex(param, Controller::ParamType::Bool), value ? 1 : 0);
}

void Animator::SetInteger(std::string_view param, int value) {
    SetValue(ParamIndex(param, Controller::ParamType::Int), value);
}

bool Animator::GetBool(std::string_view param) {
    const int i = ParamIndex(param, Controller::ParamType::Bool);
    return i >= 0 && values_[i] != 0;
}

int Animator::GetInteger(std::string_view param) {
    const int i = ParamIndex(param, Controller::ParamType::Int);
    return i >= 0 ? values_[i] : 0;
}

void Animator::SetBool(const AnimatorParameter& param, bool value) {
    SetValue(ParamIndex(param, Controller::ParamType::Bool), value ? 1 : 0);
}

void Animator::SetInteger(const AnimatorParameter& param, int value) {
    SetValue(ParamIndex(param, Controller::ParamType::Int), value);
}

bool Animator::GetBool(const AnimatorParameter& param) {
    const int i = ParamIndex(param, Controller::ParamType::Bool);
    return i >= 0 && values_[i] != 0;
}

int Animator::GetInteger(const AnimatorParameter& param) {
    const int i = ParamIndex(param, Controller::ParamType::Int);
    return i >= 0 ? values_[i] : 0;
}

// Restarts the state from time 0 even if it is already playing, and poses the object at once
// whatever its culling mode. Transitions out of it are tried at the next Step.
void Animator::Play(std::string_view state) {
    Bind();
    const int index = bound_ ? bound_->FindState(state) : -1;
    if (index < 0) {
        engine().log.Write(fmt::format("Animator on '{}': no state '{}' to play", gameObject().Path(), state));
        return;
    }
    Enter(index);
    ApplyPose();
}

Json Animator::ParameterValues() {
    Bind();
    Json out = Json::object();
    if (bound_)
        for (size_t i = 0; i < bound_->parameters.size(); ++i) out[bound_->parameters[i].name] = values_[i];
    return out;
}

std::string_view Animator::currentState() {
    Bind();
    if (!bound_) return {};
    // Before the first Step this names the default state, the one Step is about to enter.
    return bound_->states[state_ >= 0 ? state_ : bound_->defaultState].name;
}

void Animator::Enter(int state) {
    // The parts the next state does not animate keep the last pose of this one.
    CatchUpPose();
    entered_ = true;
    settled_ = false;
    state_ = state;
    stateTime_ = 0;
    // Must follow the change of state_, since it reads the tracks of the state being entered.
    ResolveTargets();
}

void Animator::ResolveTargets() {
    targets_.clear();
    const auto& tracks = bound_->states[state_].tracks;
    targets_.reserve(tracks.size());
    GameObject* root = nullptr;
    statePlacesParts_ = false;
    for (const auto& track : tracks) {
        statePlacesParts_ = statePlacesParts_ || !track.position.empty();
        GameObject* target = gameObject().FindChild(track.path);
        // A track whose part is not found still gets an entry, so targets_[i] keeps belonging to
        // tracks[i].
        targets_.push_back({Ref<GameObject>(target), target});
        if (!target) continue;
        // The root starts at the first part found and climbs until it contains each later one.
        // With a hand first and a foot next, it rises from the hand to their nearest common
        // ancestor.
        if (!root) root = target;
        while (root != target && !target->IsChildOf(root)) root = root->parent();
    }
    poseRoot_ = Ref<GameObject>(root);
    poseRootAt_ = root;
    // Another state may move other parts or reach further, so AnimationSystem::Seen has to measure
    // again.
    cullBound.known = false;
}

// True only for direct targets of the current state; an object merely carried along by an animated
// parent does not count.
bool Animator::Animates(const GameObject& object) const {
    // `object` exists, so a reference that names its handle leads to it, and only such a one.
    for (const Target& t : targets_)
        if (t.ref.handle() == object.handle()) return true;
    return false;
}

static bool Holds(const Controller::Condition& c, int value) {
    switch (c.test) {
        case Controller::Test::Equals: return value == c.value;
        case Controller::Test::NotEqual: return value != c.value;
        case Controller::Test::Greater: return value > c.value;
        case Controller::Test::Less: return value < c.value;
        case Controller::Test::WasSetTo: return value == c.value;  // or latched: see Advance
    }
    return false;
}

void Animator::Step(float dt) {
    Bind();
    if (!bound_) return;
    if (!entered_) Enter(state_ >= 0 ? state_ : bound_->defaultState);
    if (!settled_) {
        // Set before the loop because Enter clears it again. Set afterwards, it would hide the new
        // state's transitions until some parameter was written.
        settled_ = true;
        for (const auto& t : bound_->transitions) {
            if (t.from >= 0 && t.from != state_) continue;
            // A negative from matches any state. Without this check such a transition would keep
            // restarting its own target while its conditions hold.
            if (t.from < 0 && t.to == state_) continue;
            // Starts true, so a transition without conditions is taken as soon as it is tried. The
            // first match in list order wins.
            bool all = true;
            for (const auto& c : t.conditions)
                all = all && (Holds(c, values_[c.parameter]) ||
                              (c.test == Controller::Test::WasSetTo && Latched(c.parameter, c.value)));
            if (!all) continue;
            Enter(t.to);  // unsettles: the new state's transitions are tried next frame
            break;
        }
        // A latch lasts for one pass over the transitions, whether or not one used it.
        for (auto& l : latches_) l.set = false;
    }
    const auto& state = bound_->states[state_];
    // Worked in double and held to the float range: speeds near the float limit would make the
    // clock infinite, and the looped time NaN.
    const double advanced = static_cast<double>(stateTime_) + static_cast<double>(dt) * speed * state.speed;
    // NaN is the one value unequal to itself, and then the clock keeps its old time. Normally a dt
    // of 0.02 with speeds 1.5 and 2 adds 0.06 seconds; a negative speed runs it backwards.
    if (advanced == advanced)
        stateTime_ = static_cast<float>(std::clamp(advanced, -static_cast<double>(std::numeric_limits<float>::max()),
                                                   static_cast<double>(std::numeric_limits<float>::max())));
}

void Animator::Pose(bool seen, SharedPoses* shared) {
    if (!bound_ || state_ < 0) return;
    if (seen || cullingMode == CullingMode::AlwaysAnimate) ApplyPose(shared);
    else WaitPose();
}

void Animator::WaitPose() {
    // Offsets are written as ever: how far a part reaches from its enemy (what the physics
    // finds waiting parts by) stays true.
    if (statePlacesParts_) {
        const auto& state = bound_->states[state_];
        const float t = state.PoseTime(stateTime_);
        Scene& scene = this->scene();
        for (size_t i = 0; i < state.tracks.size() && i < targets_.size(); ++i) {
            if (state.tracks[i].position.empty()) continue;
            GameObject* target = targets_[i].ref.TryGet();
            Vec3 p;
            // The null rotation leaves the part's turn as it was; only turns wait.
            if (target && SampleTrackPosition(state.tracks[i], t, p)) target->SetLocalPose(&p, nullptr, scene, targets_[i].ref.handle());
        }
    }
    poseWaits_ = true;
    // One mark on the common ancestor stands for all the parts, without touching each bone.
    if (GameObject* root = poseRoot_.TryGet()) root->MarkMoved();
}

void Animator::ApplyPose(SharedPoses* shared) {
    poseWaits_ = false;
    const auto& state = bound_->states[state_];
    // The shared samples are indexed by track, like targets_. Play passes no cache and samples for
    // itself.
    const SharedPoses::Part* sampled = shared ? shared->Find(bound_, state, stateTime_) : nullptr;
    // Unused when samples were found, so the pose time is not worked out.
    const float t = sampled ? 0 : state.PoseTime(stateTime_);
    Scene& scene = this->scene();
    // Posing adds no track and no target: the count is read once, not after every bone.
    const size_t parts = std::min(state.tracks.size(), targets_.size());
    for (size_t i = 0; i < parts; ++i) {
        GameObject* target = targets_[i].ref.TryGet();
        if (!target) continue;  // a destroyed part simply stops moving
        const SharedPoses::Part part = sampled ? sampled[i] : SharedPoses::Sample(state.tracks[i], t);
        // A held pose (a state played out, a key held) marks nothing moved.
        target->SetLocalPose(part.moves ? &part.position : nullptr, part.turns ? &part.rotation : nullptr, scene,
                             targets_[i].ref.handle());
    }
}

void Animator::PrefetchLists() const {
    // The whole target list: PrefetchBones walks it next (a zombie's ten bones are three lines).
    const char* targets = reinterpret_cast<const char*>(targets_.data());
    const size_t targetBytes = targets_.size() * sizeof(Target);
    for (size_t line = 0; line < targetBytes; line += 64) __builtin_prefetch(targets + line);
    // The list may start in mid-line, so 64-byte strides can miss its last line: 100 bytes
    // starting 40 into a line touch three lines, but the strides reach two.
    if (targetBytes) __builtin_prefetch(targets + targetBytes - 1);
    __builtin_prefetch(values_.data());
    __builtin_prefetch(latches_.data());
    // An animator culled last time will probably wait again, and WaitPose then touches the root
    // instead of the bones.
    if (cullingMode == CullingMode::CullTransforms && !cullBound.seen && poseRootAt_) {
        handles::Prefetch(poseRoot_.handle());
        GameObject::PrefetchTransform(poseRootAt_);
    }
}

void Animator::PrefetchBones() const {
    for (const Target& target : targets_) {
        // The plain pointer serves prefetching only; posing goes through the reference, which
        // gives null for a destroyed part.
        if (!target.at) continue;
        handles::Prefetch(target.ref.handle());
        GameObject::PrefetchPose(target.at);
    }
}

void Animator::OnEnable() { JoinSystemList(this, &AnimationSystem::animators); }
void Animator::OnDisable() {
    // Once off the list, neither AfterUpdate nor CatchUpPoses reaches this animator, so a waiting
    // pose has to be written here.
    LeaveSystemList(this, &AnimationSystem::animators);
    // Switched off (a ragdoll about to fall, say): the pose it freezes in is the true one.
    if (!gameObject().destroying()) CatchUpPose();
}

}  // namespace vr
