/*
 * Looks up component types by name, and within a type its fields, operations, live values and enum
 * values. The lists inside a type are scanned in order, so the first of two equal names wins.
 * Lookups return pointers into the descriptions themselves, or null on a miss, which is left to
 * the caller to report.
 */
#include "platform/scene/Registry.h"

#include <nlohmann/json.hpp>

namespace vr {

const char* ArgKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "no argument";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::Bool: return "bool";
        case ArgKind::String: return "string";
        case ArgKind::Object: return "object";
    }
    return "?";
}

ArgKind KindOf(const ArgValue& value) {
    // The numbers are the positions of ArgValue's alternatives, so reordering those means changing
    // this switch too.
    switch (value.index()) {
        case 1: return ArgKind::Int;
        case 2: return ArgKind::Float;
        case 3: return ArgKind::Bool;
        case 4: return ArgKind::String;
        case 5: return ArgKind::Object;
        default: return ArgKind::None;
    }
}

bool EnumInfo::Parse(const Json& j, int& out) const {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        for (const auto& [n, v] : values)
            if (n == s) { out = v; return true; }
        return false;
    }
    int v = 0;
    if (j.is_number_integer() && JsonToInt(j, v)) {
        for (const auto& [n, value] : values)
            if (value == v) { out = value; return true; }
    }
    return false;
}

const char* EnumInfo::NameOf(int value) const {
    for (const auto& [n, v] : values)
        if (v == value) return n.c_str();
    return nullptr;
}

const FieldInfo* TypeInfo::FindField(std::string_view field) const {
    for (const auto& f : fields)
        if (f.name == field) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::FindOp(std::string_view op) const {
    for (const auto& o : ops)
        if (o.name == op) return &o;
    return nullptr;
}

// Tries the exact kind, then Float for an Int or Object for a String, then the first operation of
// that name. That last one may take another kind, so a non-null result does not prove that the
// argument fits.
const OpInfo* TypeInfo::FindOp(std::string_view op, ArgKind arg) const {
    auto taking = [&](ArgKind kind) -> const OpInfo* {
        for (const auto& o : ops)
            if (o.name == op && o.arg == kind) return &o;
        return nullptr;
    };
    if (const OpInfo* exact = taking(arg)) return exact;
    if (arg == ArgKind::Int)
        if (const OpInfo* f = taking(ArgKind::Float)) return f;
    if (arg == ArgKind::String)
        if (const OpInfo* o = taking(ArgKind::Object)) return o;
    return FindOp(op);
}

Json FieldInfo::ValueOf(const Component& component) const {
    // Starts as JSON null, which is what the caller gets if `save` writes nothing.
    Json out;
    save(component, out);
    return out;
}

Json LiveInfo::ValueOf(Component& component) const {
    Json out;
    get(component, out);
    return out;
}

const LiveInfo* TypeInfo::FindLive(std::string_view liveName) const {
    for (const auto& l : live)
        if (l.name == liveName) return &l;
    return nullptr;
}

std::string FieldNamesText(const TypeInfo& type) {
    if (type.fields.empty()) return "it has no fields";
    std::string out = "fields: ";
    // The separator goes before each name but the first, as in "fields: speed, range".
    for (size_t i = 0; i < type.fields.size(); ++i) out += (i ? ", " : "") + type.fields[i].name;
    return out;
}

Registry& Registry::Global() {
    // Built on the first call, so it can be used even while other static objects are being
    // initialised.
    static Registry registry;
    return registry;
}

const TypeInfo* Registry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

}  // namespace vr
