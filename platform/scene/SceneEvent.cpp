/*
 * Turns designer-written event bindings into calls on scene objects, and converts them to and from
 * JSON. Load resolves each binding's target and operation once, so Fire needs no operation lookup
 * by name; it does look up the component on the target at each firing. Save writes the same keys
 * that Load reads. Copy points the object references of a duplicated event at the duplicated
 * objects.
 */
#include "platform/scene/SceneEvent.h"

#include <nlohmann/json.hpp>

namespace vr {

// The kind of argument a binding gives, to choose among operations of one name.
static ArgKind ArgKindOfJson(bool hasArg, const Json& arg) {
    // The order matters: is_number is also true for integers, so the integer test comes first. 3
    // gives Int and 3.0 gives Float; null, a list or an object falls through to Object.
    if (!hasArg) return ArgKind::None;
    if (arg.is_boolean()) return ArgKind::Bool;
    if (arg.is_number_integer()) return ArgKind::Int;
    if (arg.is_number()) return ArgKind::Float;
    if (arg.is_string()) return ArgKind::String;
    return ArgKind::Object;
}

void SceneEvent::Fire() const {
    for (const SceneEventBinding& b : bindings) {
        GameObject* target = b.target.get();
        // An activation binding has no component name and no operation, so it must be done before
        // the lookup below.
        if (b.isActivation) {
            target->SetActive(b.activate);
            continue;
        }
        Component* c = target->GetComponent(b.component);
        if (!c)
            throw MissingReference("event target '" + target->Path() + "' has no " + b.component + " component");
        b.op->call(*c, b.arg);
    }
}

void FieldCodec<SceneEvent>::Save(const SceneEvent& e, Json& out) {
    out = Json::array();
    for (const auto& b : e.bindings) {
        Json j;
        SaveObjectRef(b.target.TryGet(), j["target"]);
        if (b.isActivation) {
            j["activate"] = b.activate;
        } else {
            j["component"] = b.component;
            j["call"] = b.op ? b.op->name : "";
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    // An object reference goes through SaveObjectRef, as the target does.
                    // Monostate writes no "arg" key at all, so Load again sees a binding without
                    // an argument.
                    if constexpr (std::is_same_v<V, Ref<GameObject>>)
                        SaveObjectRef(v.TryGet(), j["arg"]);
                    else if constexpr (!std::is_same_v<V, std::monostate>)
                        j["arg"] = v;
                },
                b.arg);
        }
        out.push_back(std::move(j));
    }
}

void FieldCodec<SceneEvent>::Load(const Json& j, SceneEvent& e, LoadContext& ctx, const std::string& where) {
    // Old bindings go first, so a value that isn't a list leaves the event empty.
    e.bindings.clear();
    if (!j.is_array()) return ctx.Problem(where, "expected a list of event bindings, got " + JsonTypeName(j));
    for (size_t i = 0; i < j.size(); ++i) {
        // Problems carry the binding's index: a bad target in the second binding is reported at
        // where + "/1/target". The loop then goes on, so one load can report mistakes in several
        // bindings.
        const std::string at = where + "/" + std::to_string(i);
        const Json& jb = j[i];
        if (!jb.is_object()) { ctx.Problem(at, "expected an event binding object"); continue; }
        // An unknown key is reported but doesn't drop the binding.
        for (auto it = jb.begin(); it != jb.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "call" && it.key() != "arg" &&
                it.key() != "activate")
                ctx.Problem(at + "/" + it.key(), "unknown key in an event binding");
        SceneEventBinding b;
        if (!jb.contains("target")) { ctx.Problem(at, "event binding without \"target\""); continue; }
        GameObject* target = ctx.ResolveObject(jb["target"], at + "/target");
        if (!target) continue;
        b.target = target;
        // "activate" wins: when it is present, "component", "call" and "arg" are not read.
        if (jb.contains("activate")) {
            if (!jb["activate"].is_boolean()) { ctx.Problem(at + "/activate", "expected true or false"); continue; }
            b.isActivation = true;
            b.activate = jb["activate"].get<bool>();
            e.bindings.push_back(std::move(b));
            continue;
        }
        if (!jb.contains("component") || !jb["component"].is_string()) {
            ctx.Problem(at, "event binding needs \"component\" (a type name) and \"call\", or \"activate\"");
            continue;
        }
        b.component = jb["component"].get<std::string>();
        const TypeInfo* type = Registry::Global().Find(b.component);
        if (!type) { ctx.Problem(at + "/component", "unknown component type '" + b.component + "'"); continue; }
        // Reported, yet the binding is kept: the operation comes from the type, not from an
        // instance. Fire throws if the component is still absent then.
        if (!target->GetComponent(b.component))
            ctx.Problem(at + "/component", "object '" + target->Path() + "' has no " + b.component + " component");
        if (!jb.contains("call") || !jb["call"].is_string()) { ctx.Problem(at, "event binding without \"call\""); continue; }
        const std::string call = jb["call"].get<std::string>();
        const bool hasArg = jb.contains("arg");
        // A missing argument becomes null, which the Bool, Int and String cases refuse.
        const Json arg = hasArg ? jb["arg"] : Json();
        b.op = type->FindOp(call, ArgKindOfJson(hasArg, arg));
        if (!b.op) { ctx.Problem(at + "/call", "unknown operation '" + call + "' of " + b.component); continue; }
        const std::string argAt = at + "/arg";
        // The operation's own kind decides the check, not the JSON's. A refused argument leaves
        // b.arg as monostate, and the binding is still added after the switch.
        switch (b.op->arg) {
            case ArgKind::None:
                if (hasArg) ctx.Problem(argAt, b.component + "." + call + " takes no argument");
                break;
            case ArgKind::Int: {
                int value = 0;
                if (!arg.is_number_integer() || !JsonToInt(arg, value))
                    ctx.Problem(argAt, b.component + "." + call + " takes a whole number");
                else b.arg = value;
                break;
            }
            case ArgKind::Float: {
                float value = 0;
                if (!JsonToFloat(arg, value)) ctx.Problem(argAt, b.component + "." + call + " takes a number");
                else b.arg = value;
                break;
            }
            case ArgKind::Bool:
                if (!arg.is_boolean()) ctx.Problem(argAt, b.component + "." + call + " takes true or false");
                else b.arg = arg.get<bool>();
                break;
            case ArgKind::String:
                if (!arg.is_string()) ctx.Problem(argAt, b.component + "." + call + " takes a string");
                else b.arg = arg.get<std::string>();
                break;
            case ArgKind::Object:
                // Null, or no "arg" at all, stores an empty reference rather than monostate and
                // reports nothing here.
                if (arg.is_null()) b.arg = Ref<GameObject>();
                else if (GameObject* o = ctx.ResolveObject(arg, argAt)) b.arg = Ref<GameObject>(o);
                break;
        }
        e.bindings.push_back(std::move(b));
    }
}

void FieldCodec<SceneEvent>::Copy(const SceneEvent& src, SceneEvent& dst, const Remap& remap) {
    // The plain copy shares the operation pointers and still refers to the source's objects, so
    // the target and an object argument are both remapped; other argument kinds stay as copied.
    dst = src;
    for (auto& b : dst.bindings) {
        b.target = remap.Apply(b.target);
        if (auto* r = std::get_if<Ref<GameObject>>(&b.arg)) *r = remap.Apply(*r);
    }
}

}  // namespace vr
