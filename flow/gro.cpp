/*
 * Describe exposes the event to scene data, and Start fires whatever was bound.
 */
#include "flow/gro.h"

namespace vr {

void gro::Describe(TypeBuilder<gro>& t) { t.Field("start", &gro::start, "fired once when the component starts"); }

void gro::Start() { start.Fire(); }

}  // namespace vr
