#pragma once
// A backpack: the ordered list of item names a hand carries (key codes, mostly). It only grows:
// nothing removes an entry, and using a key does not consume it. Duplicates are kept. A new
// backpack holds the one entry "Null". Owned by the component that carries it, for one scene.
//
// In scene files and the dump a backpack field is its list of names.

#include <string>
#include <vector>

#include "platform/scene/Registry.h"

namespace vr {

struct BackPack {
    std::vector<std::string> items{"Null"};
};

template <>
struct FieldCodec<BackPack> {
    using Items = FieldCodec<std::vector<std::string>>;
    static std::string TypeName() { return "backpack (list of string)"; }
    static void Save(const BackPack& b, Json& out) { Items::Save(b.items, out); }
    static void Load(const Json& j, BackPack& b, LoadContext& ctx, const std::string& where) {
        Items::Load(j, b.items, ctx, where);
    }
    static void Copy(const BackPack& src, BackPack& dst, const Remap&) { dst.items = src.items; }
    static RefState Missing(const BackPack&) { return RefState::Fine; }
};

}  // namespace vr
