#pragma once
// The registry of component types: for each type, its name in scene files, its designer-set
// fields (name, type, default taken from a fresh instance), its nested enumerations and the
// operations that can be called by name (none or one int, float, bool, string or object argument).
//
// It is the single source for scene loading, template copying, invoking by name, scene events,
// the sim dump and validation. A component describes itself in its own .cpp:
//
//     void Zombie::Describe(TypeBuilder<Zombie>& t) {
//         t.Field("hp", &Zombie::hp);
//         t.Field("targetTimeShot", &Zombie::targetTimeShot);
//         t.Op("Damage", &Zombie::Damage);
//     }
//
// and one explicit table (game/ComponentTable.cpp, platform/PlatformComponents.cpp) lists every
// type, so none can be dropped by the linker.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Handle.h"
#include "platform/scene/Component.h"

namespace vr {

using Json = nlohmann::json;

class Component;
class GameObject;
class LoadContext;
class Remap;

// ---------------------------------------------------------------------------------------------
// Operation arguments

enum class ArgKind { None, Int, Float, Bool, String, Object };
const char* ArgKindName(ArgKind kind);

// One argument value of an operation called by name.
using ArgValue = std::variant<std::monostate, int, float, bool, std::string, Ref<GameObject>>;
ArgKind KindOf(const ArgValue& value);

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const ArgValue&)> call;
    // For an operation that one call to a whole object reaches on each of its components that
    // has it (a hit, see core/Damage.h): the order among those components, lowest first.
    std::optional<int> rank;
};

// ---------------------------------------------------------------------------------------------
// Enumerations

struct EnumInfo {
    std::string name;                                  // "HpMachine.Type"
    std::vector<std::pair<std::string, int>> values;  // in declaration order
    // The value for a name, or for a number given as text; false when neither matches.
    bool Parse(const Json& j, int& out) const;
    const char* NameOf(int value) const;  // null when the number has no name
};

template <typename E>
struct EnumSlot {
    static inline const EnumInfo* info = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Fields

struct FieldInfo {
    std::string name;
    std::string typeName;  // as shown in errors and docs: "float", "GameObject", "list of int"
    // One line for the component reference: what the field does and in what unit.
    std::string description;
    // Writes the field's value into `out` (the dump, a saved file).
    std::function<void(const Component&, Json& out)> save;
    // Reads the field from `j`; problems go to `ctx` under `where` (a JSON pointer).
    std::function<void(Component&, const Json& j, LoadContext& ctx, const std::string& where)> load;
    // Copies the value from `src` to `dst`, pointing references into the copied tree at the copies.
    std::function<void(const Component& src, Component& dst, const Remap& remap)> copy;
    // For reference fields: whether it is set and alive right now (plain fields are always Fine).
    std::function<RefState(const Component&)> missing;
    // Whether the reference object at `reference` is this field of `component` (or an entry of
    // it): how a MissingReference line names the field that was read.
    std::function<bool(const Component& component, const void* reference)> holds;
    // A template the component copies at run time (a rocket's blast): `validate` warns when it
    // is left empty (see TypeBuilder::Template and scene/TemplateCopy.h).
    bool isTemplate = false;
    // A reference the component cannot work without (`validate` warns when it is left empty).
    bool required = false;
    // The live value this field is only a copy of while the component runs ("health" for the
    // player's `hp`); a sim script's `set` of the field sets that live value too.
    std::string mirrors;

    // The field's value on `component` as JSON (save into a fresh value).
    Json ValueOf(const Component& component) const;
};

namespace detail {
template <typename V>
bool Holds(const V& value, const void* reference) {
    return static_cast<const void*>(&value) == reference;
}
template <typename V>
bool Holds(const std::vector<V>& list, const void* reference) {
    for (const V& item : list)
        if (Holds(item, reference)) return true;
    return false;
}
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Live values: state a component holds while it runs that no field shows (the health record, an
// animator's state, whether a sound plays). The sim dump writes them under "live"; sim script
// expectations read them and `set` writes the settable ones.

struct LiveInfo {
    std::string name;
    std::string typeName;
    std::string description;
    // Writes the value now into `out`.
    std::function<void(Component&, Json& out)> get;
    // Null for a value that can only be read.
    std::function<void(Component&, const Json& j, LoadContext& ctx, const std::string& where)> set;

    // The value now on `component` as JSON (get into a fresh value).
    Json ValueOf(Component& component) const;
};

// ---------------------------------------------------------------------------------------------
// Types

struct TypeInfo {
    std::string name;
    uint8_t hooks = 0;  // the per-frame hooks the type overrides (HookMask bits)
    bool engineType = false;  // registered by an engine subsystem, not by the game's table
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::vector<const EnumInfo*> enums;
    // Checks of values that are legal but unwise (see TypeBuilder::Check): each appends one line
    // per doubt to the list. `validate` reports them as warnings; the game runs regardless.
    std::vector<std::function<void(const Component&, std::vector<std::string>&)>> checks;
    std::vector<LiveInfo> live;
    // Component::As's answers for this type, by the asked class's number (-1: not asked yet).
    mutable std::vector<int8_t> casts;

    const FieldInfo* FindField(std::string_view field) const;
    const LiveInfo* FindLive(std::string_view liveName) const;
    // The first operation named `op`, or null.
    const OpInfo* FindOp(std::string_view op) const;
    // The operation named `op` for an argument of kind `arg`, for names registered with several
    // argument types (SetColor(int) and SetColor(bool)): the one taking exactly `arg`, else a
    // float one for a whole number, an object one for a string (a path), else the first of that
    // name (whose argument check then reports the mismatch). Null when no operation has the name.
    const OpInfo* FindOp(std::string_view op, ArgKind arg) const;
};

// "fields: hp, psBlood, ..." (or "no fields"), for errors that name an unknown field.
std::string FieldNamesText(const TypeInfo& type);

// The type record of a registered component class; throws std::logic_error when T is not registered.
template <typename T>
const TypeInfo& TypeOf() {
    if (!TypeSlot<T>::info) throw std::logic_error(std::string("component type not registered: ") + T::kTypeName);
    return *TypeSlot<T>::info;
}

class Registry {
public:
    // The one registry of the program. The engine fills it on start from the component tables.
    static Registry& Global();

    template <typename T>
    void Add();

    const TypeInfo* Find(std::string_view name) const;
    const std::vector<std::unique_ptr<TypeInfo>>& Types() const { return types_; }

    // A key of a scene file's "settings" that a subsystem reads, with the keys its object may
    // hold. The loader refuses any other key, so a misspelt setting is not silently ignored.
    void AddSceneSetting(std::string key, std::vector<std::string> keys) { sceneSettings_[std::move(key)] = std::move(keys); }
    const std::map<std::string, std::vector<std::string>, std::less<>>& SceneSettings() const { return sceneSettings_; }

    // While true, types added are marked as the engine's own (the engine sets it around its
    // subsystems' registration; the component reference groups types by it).
    void MarkEngineTypes(bool engine) { markEngine_ = engine; }

private:
    bool markEngine_ = false;
    std::map<std::string, std::vector<std::string>, std::less<>> sceneSettings_;
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::map<std::string, TypeInfo*, std::less<>> byName_;
};

// ---------------------------------------------------------------------------------------------
// How a C++ field type reads, writes and copies itself. Specialised in FieldCodecs.h.

template <typename V, typename Enable = void>
struct FieldCodec;

template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A designer-set field. Its default is the value a fresh component holds. `description` is
    // one line for the component reference: what the field does, in what unit
    // ("the attack countdown, seconds; also the period between attacks").
    template <typename V>
    TypeBuilder& Field(std::string name, V T::*member, std::string description = {});
    // A reference to a template that the component copies at run time (a blast, a rocket):
    // a Field that `validate` warns about when it is left empty.
    TypeBuilder& Template(std::string name, Ref<GameObject> T::*member, std::string description);
    // A check of legal but unwise values for `validate`: `check(component, warnings)` appends
    // one line per doubt ("loopduration is 0: the colours are not finite").
    TypeBuilder& Check(std::function<void(const T&, std::vector<std::string>&)> check);
    // Marks the field registered last as a reference the component cannot work without:
    //     t.Field("psBlood", &Zombie::psBlood, "blood effect played on each hit").Required();
    TypeBuilder& Required() {
        if (!info_.fields.empty()) info_.fields.back().required = true;
        return *this;
    }

    // Marks the field registered last as a copy of the live value `live` while the component runs.
    TypeBuilder& Mirrors(std::string live) {
        if (!info_.fields.empty()) info_.fields.back().mirrors = std::move(live);
        return *this;
    }

    // A live value read by `get(T&)` (a value of any field type), and written by `set(T&, value)`
    // when given:
    //     t.Live("health", [](PlayerController& p) { return p.health().GetHp(); }, "health now");
    template <typename Get>
    TypeBuilder& Live(std::string name, Get get, std::string description);
    template <typename Get, typename Set>
    TypeBuilder& Live(std::string name, Get get, Set set, std::string description);

    // A nested enumeration, e.g. Enum<Type>("Type", {{"Ground", Type::Ground}, ...}). Register it
    // before the fields that use it. In files its values are given by name or by number.
    template <typename E>
    TypeBuilder& Enum(std::string name, std::initializer_list<std::pair<const char*, E>> values);

    // An operation callable by name: a member function with no argument or one int, float,
    // bool, string or GameObject argument. A return value is dropped. One name may be registered
    // for several argument kinds (overloads); events and scripts pick by their argument.
    template <typename R, typename... A>
    TypeBuilder& Op(std::string name, R (T::*method)(A...));
    // The same, for an operation that one call to a whole object reaches on each component that
    // has it, in `rank` order (lowest first): RankedOp("Damage", &Zombie::Damage, kZombieRank).
    template <typename R, typename... A>
    TypeBuilder& RankedOp(std::string name, R (T::*method)(A...), int rank);

    // Takes over the fields and operations of a registered base component type.
    template <typename Base>
    TypeBuilder& Inherit();

private:
    TypeInfo& info_;
};

}  // namespace vr

#include "platform/scene/FieldCodecs.h"

namespace vr::detail {
// Passes problems on to `inner` and counts them.
class CountingContext final : public LoadContext {
public:
    explicit CountingContext(LoadContext& inner) : inner_(inner) {}
    void Problem(const std::string& where, const std::string& message) override {
        ++problems;
        inner_.Problem(where, message);
    }
    GameObject* ResolveObject(const Json& j, const std::string& where) override {
        GameObject* o = inner_.ResolveObject(j, where);
        if (!o) ++problems;
        return o;
    }
    Assets& assets() override { return inner_.assets(); }
    int problems = 0;

private:
    LoadContext& inner_;
};

}  // namespace vr::detail

namespace vr {

template <typename T>
void Registry::Add() {
    if (TypeSlot<T>::info) return;
    auto info = std::make_unique<TypeInfo>();
    info->name = T::kTypeName;
    // VR_COMPONENT gives the answer from inside the class (its hooks may be private); a class
    // that names itself otherwise is asked from here.
    if constexpr (requires { T::OverriddenHooks(); })
        info->hooks = T::OverriddenHooks();
    else
        info->hooks = detail::OverriddenHooks(&T::FixedUpdate, &T::Update, &T::OnGUI);
    info->engineType = markEngine_;
    info->create = [] { return std::unique_ptr<Component>(new T()); };
    TypeBuilder<T> builder(*info);
    T::Describe(builder);
    TypeSlot<T>::info = info.get();
    byName_[info->name] = info.get();
    types_.push_back(std::move(info));
}

template <typename T>
template <typename V>
TypeBuilder<T>& TypeBuilder<T>::Field(std::string name, V T::*member, std::string description) {
    using Codec = FieldCodec<V>;
    FieldInfo f;
    f.name = std::move(name);
    f.description = std::move(description);
    f.typeName = Codec::TypeName();
    f.save = [member](const Component& c, Json& out) { Codec::Save(static_cast<const T&>(c).*member, out); };
    f.load = [member](Component& c, const Json& j, LoadContext& ctx, const std::string& where) {
        Codec::Load(j, static_cast<T&>(c).*member, ctx, where);
    };
    f.copy = [member](const Component& src, Component& dst, const Remap& remap) {
        Codec::Copy(static_cast<const T&>(src).*member, static_cast<T&>(dst).*member, remap);
    };
    f.missing = [member](const Component& c) { return Codec::Missing(static_cast<const T&>(c).*member); };
    f.holds = [member](const Component& c, const void* reference) {
        return detail::Holds(static_cast<const T&>(c).*member, reference);
    };
    info_.fields.push_back(std::move(f));
    return *this;
}

template <typename T>
TypeBuilder<T>& TypeBuilder<T>::Template(std::string name, Ref<GameObject> T::*member, std::string description) {
    Field(std::move(name), member, std::move(description));
    info_.fields.back().isTemplate = true;
    return *this;
}

template <typename T>
template <typename Get>
TypeBuilder<T>& TypeBuilder<T>::Live(std::string name, Get get, std::string description) {
    using V = std::decay_t<std::invoke_result_t<Get, T&>>;
    LiveInfo l;
    l.name = std::move(name);
    l.description = std::move(description);
    if constexpr (std::is_same_v<V, Json>) {
        l.typeName = "object";
        l.get = [get](Component& c, Json& out) { out = get(static_cast<T&>(c)); };
    } else {
        l.typeName = FieldCodec<V>::TypeName();
        l.get = [get](Component& c, Json& out) { FieldCodec<V>::Save(get(static_cast<T&>(c)), out); };
    }
    info_.live.push_back(std::move(l));
    return *this;
}

template <typename T>
TypeBuilder<T>& TypeBuilder<T>::Check(std::function<void(const T&, std::vector<std::string>&)> check) {
    info_.checks.push_back([check = std::move(check)](const Component& c, std::vector<std::string>& out) {
        check(static_cast<const T&>(c), out);
    });
    return *this;
}

template <typename T>
template <typename Get, typename Set>
TypeBuilder<T>& TypeBuilder<T>::Live(std::string name, Get get, Set set, std::string description) {
    using V = std::decay_t<std::invoke_result_t<Get, T&>>;
    Live(std::move(name), get, std::move(description));
    info_.live.back().set = [get, set](Component& c, const Json& j, LoadContext& ctx, const std::string& where) {
        V value = get(static_cast<T&>(c));
        detail::CountingContext counting(ctx);
        FieldCodec<V>::Load(j, value, counting, where);
        if (counting.problems == 0) set(static_cast<T&>(c), value);
    };
    return *this;
}

template <typename T>
template <typename E>
TypeBuilder<T>& TypeBuilder<T>::Enum(std::string name, std::initializer_list<std::pair<const char*, E>> values) {
    static EnumInfo info;
    info.name = std::string(T::kTypeName) + "." + name;
    info.values.clear();
    for (auto& [n, v] : values) info.values.emplace_back(n, static_cast<int>(v));
    EnumSlot<E>::info = &info;
    info_.enums.push_back(&info);
    return *this;
}

namespace detail {
template <typename A>
struct ArgTraits;
template <> struct ArgTraits<int> { static constexpr ArgKind kind = ArgKind::Int; static int From(const ArgValue& v) { return std::get<int>(v); } };
template <> struct ArgTraits<float> { static constexpr ArgKind kind = ArgKind::Float; static float From(const ArgValue& v) { return std::get<float>(v); } };
template <> struct ArgTraits<bool> { static constexpr ArgKind kind = ArgKind::Bool; static bool From(const ArgValue& v) { return std::get<bool>(v); } };
template <> struct ArgTraits<std::string> { static constexpr ArgKind kind = ArgKind::String; static std::string From(const ArgValue& v) { return std::get<std::string>(v); } };
template <> struct ArgTraits<const std::string&> : ArgTraits<std::string> {};
template <> struct ArgTraits<std::string_view> { static constexpr ArgKind kind = ArgKind::String; static std::string_view From(const ArgValue& v) { return std::get<std::string>(v); } };
template <> struct ArgTraits<Ref<GameObject>> { static constexpr ArgKind kind = ArgKind::Object; static Ref<GameObject> From(const ArgValue& v) { return std::get<Ref<GameObject>>(v); } };
template <> struct ArgTraits<const Ref<GameObject>&> : ArgTraits<Ref<GameObject>> {};
template <> struct ArgTraits<GameObject*> { static constexpr ArgKind kind = ArgKind::Object; static GameObject* From(const ArgValue& v) { return std::get<Ref<GameObject>>(v).get(); } };
}  // namespace detail

template <typename T>
template <typename R, typename... A>
TypeBuilder<T>& TypeBuilder<T>::Op(std::string name, R (T::*method)(A...)) {
    static_assert(sizeof...(A) <= 1, "operations called by name take no argument or one");
    OpInfo op;
    op.name = std::move(name);
    if constexpr (sizeof...(A) == 0) {
        op.arg = ArgKind::None;
        op.call = [method](Component& c, const ArgValue&) { (static_cast<T&>(c).*method)(); };
    } else {
        using Arg = std::tuple_element_t<0, std::tuple<A...>>;
        op.arg = detail::ArgTraits<Arg>::kind;
        op.call = [method](Component& c, const ArgValue& v) {
            (static_cast<T&>(c).*method)(detail::ArgTraits<Arg>::From(v));
        };
    }
    // A later registration of the same name and argument kind (an override in a derived type)
    // replaces the earlier; another argument kind is an overload beside it.
    for (auto& existing : info_.ops)
        if (existing.name == op.name && existing.arg == op.arg) { existing = std::move(op); return *this; }
    info_.ops.push_back(std::move(op));
    return *this;
}

template <typename T>
template <typename R, typename... A>
TypeBuilder<T>& TypeBuilder<T>::RankedOp(std::string name, R (T::*method)(A...), int rank) {
    const std::string key = name;
    Op(std::move(name), method);
    for (auto& op : info_.ops)
        if (op.name == key) op.rank = rank;
    return *this;
}

template <typename T>
template <typename Base>
TypeBuilder<T>& TypeBuilder<T>::Inherit() {
    static_assert(std::is_base_of_v<Base, T>);
    const TypeInfo& base = TypeOf<Base>();
    for (const auto& f : base.fields) info_.fields.push_back(f);
    for (const auto& o : base.ops) info_.ops.push_back(o);
    for (const auto* e : base.enums) info_.enums.push_back(e);
    for (const auto& c : base.checks) info_.checks.push_back(c);
    for (const auto& l : base.live) info_.live.push_back(l);
    return *this;
}

}  // namespace vr
