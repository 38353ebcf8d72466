#pragma once
// `vrshooter components [NAME]`: the reference of the component types a scene may use, read
// from the registry: each field with its type, default (the value a fresh component holds) and
// description, the operations that events, invokes and scripts call by name, and the
// enumerations. `--markdown` writes docs/components.md (scripts/gen-docs).

#include <iosfwd>
#include <string>

namespace vr {

// Prints every type, engine's first, each group by name; or only `name`. Returns the exit
// code: 0, or 2 when there is no type `name` (the nearest names are suggested).
int PrintComponents(std::ostream& out, const std::string& name, bool markdown);

}  // namespace vr
