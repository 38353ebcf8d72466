/*
 * Shows a teleport point's state by writing one of three fixed colours to its sprite; the latest
 * write wins, and img must be set before Start runs.
 */
#include "interaction/TeleportPoint.h"

#include "platform/render/SpriteRenderer.h"

namespace vr {

void TeleportPoint::Describe(TypeBuilder<TeleportPoint>& t) {
    t.Field("img", &TeleportPoint::img, "the point's marker sprite: faint at start, bright while looked at, hidden otherwise");
    t.Op("View", &TeleportPoint::View);
}

void TeleportPoint::Start() { img->color = kFaint; }

void TeleportPoint::View(bool stage) { img->color = stage ? kBright : kHidden; }

}  // namespace vr
