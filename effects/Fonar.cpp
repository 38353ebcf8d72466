#include "effects/Fonar.h"

namespace vr {

void Fonar::Describe(TypeBuilder<Fonar>&) {}

}  // namespace vr
