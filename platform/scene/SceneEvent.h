#pragma once
// A designer-bound scene event: an ordered list of bindings that the content chains to a
// component's moment (a stage volume's "on enter", a button's "on press"). Firing it runs each
// binding in order: call an operation of the first component of a type on the target object
// (with the binding's argument, if the operation takes one), or activate / deactivate the target.
//
// In files, a list:
//   [ {"target": "Spawner1", "component": "Spawner", "call": "StartSpawn"},
//     {"target": "Door", "component": "Animator", "call": "Play", "arg": "Open"},
//     {"target": "Siren", "activate": true} ]
// An unknown component type or operation, or an argument of the wrong type, is a load error.

#include <string>
#include <vector>

#include "platform/scene/Registry.h"

namespace vr {

struct SceneEventBinding {
    Ref<GameObject> target;
    std::string component;         // type name; empty for an activation binding
    const OpInfo* op = nullptr;    // resolved at load
    ArgValue arg;                  // the argument (monostate when the operation takes none)
    bool isActivation = false;
    bool activate = true;
};

struct SceneEvent {
    std::vector<SceneEventBinding> bindings;
    // Runs the bindings in order. A missing target or component stops the event there with
    // MissingReference (the bindings before it keep their effect).
    void Fire() const;
    bool empty() const { return bindings.empty(); }
};

template <>
struct FieldCodec<SceneEvent> {
    static std::string TypeName() { return "event"; }
    static void Save(const SceneEvent& e, Json& out);
    static void Load(const Json& j, SceneEvent& e, LoadContext& ctx, const std::string& where);
    static void Copy(const SceneEvent& src, SceneEvent& dst, const Remap& remap);
    static RefState Missing(const SceneEvent&) { return RefState::Fine; }
};

}  // namespace vr
