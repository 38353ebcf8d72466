#pragma once
// How deep JSON text nests, found without parsing it. The JSON library (and every reader that
// walks its values) recurses once per level, so a file nested deeper than a reader survives must
// be refused before it is parsed. One pass over the text, no stack of its own.

#include <cstddef>
#include <string_view>

namespace vr {

// The offset in `text` where its lists and objects first nest deeper than `limit` (strings are
// skipped), or std::string_view::npos when they never do.
size_t FirstTooDeep(std::string_view text, int limit);

}  // namespace vr
