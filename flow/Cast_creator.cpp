/*
 * Polls the M key each frame and requests a fixed scene on its release.
 */
#include "flow/Cast_creator.h"

#include "platform/scene/Engine.h"

namespace vr {

void Cast_creator::Describe(TypeBuilder<Cast_creator>&) {}

void Cast_creator::Update() {
    if (!engine().input.GetKeyUp("M")) return;
    engine().log.Write("Load Creator");
    engine().LoadScene(3);
}

}  // namespace vr
