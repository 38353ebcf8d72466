#pragma once
// How each kind of designer-set field is read from a scene file, written to the dump and copied
// with a template. Included by Registry.h; a new field type adds a FieldCodec specialisation.
//
// File forms: bool, int (whole numbers only), float (any number), string; Vec2/Vec3 as [x, y(, z)];
// Color as [r, g, b, a] (a may be left out) with components 0..1; Quat as Euler degrees [x, y, z];
// an enumeration by value name or number; a GameObject reference as the object's path in the file
// ("Player/Head") or {"template": "templates/Zombie.json"} for a template; a component reference
// the same way (the first component of the field's type on that object); lists as arrays; null
// for an empty reference.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace vr {

class Assets;

// What field readers need from the loader: a place to report problems and a way to resolve
// references and assets. Problems are collected, not thrown, so one pass reports them all.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Records one problem at JSON pointer `where` of the file being read.
    virtual void Problem(const std::string& where, const std::string& message) = 0;
    // The object that `j` names (a path string or {"template": path}), or null after a problem.
    virtual GameObject* ResolveObject(const Json& j, const std::string& where) = 0;
    virtual Assets& assets() = 0;
};

// Old objects and components of a copied tree to their copies.
class Remap {
public:
    std::unordered_map<const Object*, Object*> map;
    template <typename T>
    Ref<T> Apply(const Ref<T>& ref) const {
        T* target = ref.TryGet();
        if (!target) return ref;
        auto it = map.find(static_cast<const Object*>(target));
        return it == map.end() ? ref : Ref<T>(static_cast<T*>(it->second));
    }
};

// --- JSON for codecs -------------------------------------------------------------------------
// Codecs see the JSON library only through these (FieldCodecs.cpp), so that the headers nearly
// every file includes need no more of it than its forward declaration.
std::string JsonTypeName(const Json& j);  // "a number", "a list"... for problem messages
std::string JsonText(const Json& j);      // the value as JSON text
bool JsonIsNull(const Json& j);
bool JsonIsString(const Json& j);
bool JsonIsArray(const Json& j);
std::string JsonString(const Json& j);    // the string (JsonIsString first)
size_t JsonSize(const Json& j);           // of an array
const Json& JsonAt(const Json& j, size_t i);
void JsonSetNull(Json& out);
void JsonSetBool(Json& out, bool v);
void JsonSetInt(Json& out, long long v);
void JsonSetFloat(Json& out, double v);
void JsonSetString(Json& out, std::string_view v);
void JsonSetArray(Json& out);              // an empty array
Json& JsonAppend(Json& array);             // a new null entry at the end, to be set
void JsonSetNumbers(Json& out, const float* values, size_t count);  // an array of numbers (FloatJson each)
// A float as the shortest decimal that reads back as the same float (0.4, not 0.4000000059604645).
Json FloatJson(float v);
// A JSON number as a float. False for anything else, and for a number a float cannot hold
// (beyond about 3.4e38), which would otherwise become an infinity.
bool JsonToFloat(const Json& j, float& out);
// A JSON whole number (1e3 counts as one) within the range of an int; false for anything else.
bool JsonToInt(const Json& j, int& out);
// A value as problem messages quote it: at most about 60 characters, so a huge list in a broken
// file does not make a huge message.
std::string JsonExcerpt(const Json& j);

// Writes the path of `object` as a scene file names it, or {"template": path} for a template
// root (null for none).
void SaveObjectRef(const GameObject* object, Json& out);

// A field type's codec: TypeName(), Save(value, Json& out), Load(json, value, ctx, where),
// Copy(src, dst, remap), Missing(value).
template <typename V, typename Enable>
struct FieldCodec {
    static_assert(sizeof(V) == 0, "no FieldCodec for this field type");
};

// Shared defaults: plain values copy by assignment and are never "missing".
template <typename V>
struct PlainCodec {
    static void Copy(const V& src, V& dst, const Remap&) { dst = src; }
    static RefState Missing(const V&) { return RefState::Fine; }
};

template <>
struct FieldCodec<bool> : PlainCodec<bool> {
    static std::string TypeName() { return "bool"; }
    static void Save(bool v, Json& out);
    static void Load(const Json& j, bool& v, LoadContext& ctx, const std::string& where);
};

template <>
struct FieldCodec<int> : PlainCodec<int> {
    static std::string TypeName() { return "int"; }
    static void Save(int v, Json& out);
    static void Load(const Json& j, int& v, LoadContext& ctx, const std::string& where);
};

template <>
struct FieldCodec<float> : PlainCodec<float> {
    static std::string TypeName() { return "float"; }
    static void Save(float v, Json& out);
    static void Load(const Json& j, float& v, LoadContext& ctx, const std::string& where);
};

template <>
struct FieldCodec<std::string> : PlainCodec<std::string> {
    static std::string TypeName() { return "string"; }
    static void Save(const std::string& v, Json& out);
    static void Load(const Json& j, std::string& v, LoadContext& ctx, const std::string& where);
};

template <>
struct FieldCodec<Vec2> : PlainCodec<Vec2> {
    static std::string TypeName() { return "Vec2"; }
    static void Save(const Vec2& v, Json& out);
    static void Load(const Json& j, Vec2& v, LoadContext& ctx, const std::string& where);
};

template <>
struct FieldCodec<Vec3> : PlainCodec<Vec3> {
    static std::string TypeName() { return "Vec3"; }
    static void Save(const Vec3& v, Json& out);
    static void Load(const Json& j, Vec3& v, LoadContext& ctx, const std::string& where);
};

template <>
struct FieldCodec<Color> : PlainCodec<Color> {
    static std::string TypeName() { return "Color"; }
    static void Save(const Color& c, Json& out);
    static void Load(const Json& j, Color& v, LoadContext& ctx, const std::string& where);
};

template <>
struct FieldCodec<Quat> : PlainCodec<Quat> {
    static std::string TypeName() { return "rotation"; }
    static void Save(const Quat& q, Json& out);
    static void Load(const Json& j, Quat& v, LoadContext& ctx, const std::string& where);
};

template <typename E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : PlainCodec<E> {
    static const EnumInfo& Info() {
        if (!EnumSlot<E>::info) throw std::logic_error("an enumeration field was registered before its Enum()");
        return *EnumSlot<E>::info;
    }
    static std::string TypeName() { return Info().name; }
    static void Save(E v, Json& out) {
        if (const char* n = Info().NameOf(static_cast<int>(v))) JsonSetString(out, n);
        else JsonSetInt(out, static_cast<int>(v));
    }
    static void Load(const Json& j, E& v, LoadContext& ctx, const std::string& where) {
        int value = 0;
        if (!Info().Parse(j, value)) {
            std::string names;
            for (auto& [n, _] : Info().values) names += (names.empty() ? "" : ", ") + n;
            return ctx.Problem(where, "expected a value of " + Info().name + " (" + names + "), got " + JsonExcerpt(j));
        }
        v = static_cast<E>(value);
    }
};

template <>
struct FieldCodec<Ref<GameObject>> {
    static std::string TypeName() { return "GameObject"; }
    static void Save(const Ref<GameObject>& r, Json& out) { SaveObjectRef(r.TryGet(), out); }
    static void Load(const Json& j, Ref<GameObject>& v, LoadContext& ctx, const std::string& where) {
        if (JsonIsNull(j)) { v.reset(); return; }
        v = ctx.ResolveObject(j, where);
    }
    static void Copy(const Ref<GameObject>& src, Ref<GameObject>& dst, const Remap& remap) { dst = remap.Apply(src); }
    static RefState Missing(const Ref<GameObject>& r) { return r.state(); }
};

template <typename C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static std::string TypeName() { return C::kTypeName; }
    static void Save(const Ref<C>& r, Json& out) {
        const C* c = r.TryGet();
        SaveObjectRef(c ? &c->gameObject() : nullptr, out);
    }
    static void Load(const Json& j, Ref<C>& v, LoadContext& ctx, const std::string& where) {
        if (JsonIsNull(j)) { v.reset(); return; }
        GameObject* object = ctx.ResolveObject(j, where);
        if (!object) return;
        C* c = object->template GetComponent<C>();
        if (!c) return ctx.Problem(where, "object '" + object->Path() + "' has no " + C::kTypeName + " component");
        v = c;
    }
    static void Copy(const Ref<C>& src, Ref<C>& dst, const Remap& remap) { dst = remap.Apply(src); }
    static RefState Missing(const Ref<C>& r) { return r.state(); }
};

template <typename V>
struct FieldCodec<std::vector<V>> {
    using Item = FieldCodec<V>;
    static std::string TypeName() { return "list of " + Item::TypeName(); }
    static void Save(const std::vector<V>& list, Json& out) {
        JsonSetArray(out);
        for (const auto& item : list) Item::Save(item, JsonAppend(out));
    }
    static void Load(const Json& j, std::vector<V>& list, LoadContext& ctx, const std::string& where) {
        if (!JsonIsArray(j)) return ctx.Problem(where, "expected a list, got " + JsonTypeName(j));
        list.clear();
        list.resize(JsonSize(j));
        for (size_t i = 0; i < list.size(); ++i) Item::Load(JsonAt(j, i), list[i], ctx, where + "/" + std::to_string(i));
    }
    static void Copy(const std::vector<V>& src, std::vector<V>& dst, const Remap& remap) {
        dst.resize(src.size());
        for (size_t i = 0; i < src.size(); ++i) Item::Copy(src[i], dst[i], remap);
    }
    // A list is named when one of its entries is (a dead entry counts before an empty one).
    static RefState Missing(const std::vector<V>& list) {
        RefState worst = RefState::Fine;
        for (const auto& item : list) {
            const RefState s = Item::Missing(item);
            if (s == RefState::Destroyed) return s;
            if (s == RefState::Empty) worst = s;
        }
        return worst;
    }
};

}  // namespace vr
