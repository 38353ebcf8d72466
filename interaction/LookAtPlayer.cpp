/*
 * Turns its object toward the player on every update, through the reference that Start looked up
 * by tag.
 */
#include "interaction/LookAtPlayer.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

void LookAtPlayer::Describe(TypeBuilder<LookAtPlayer>&) {}

void LookAtPlayer::Start() { player = scene().FindWithTag("Player"); }

void LookAtPlayer::Update() { gameObject().LookAt(*player); }

}  // namespace vr
