/*
 * Start looks up the target once and Update turns this object toward it, so Start must run first.
 */
#include "interaction/Always_up.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

void Always_up::Describe(TypeBuilder<Always_up>&) {}

void Always_up::Start() { g = scene().FindWithTag("T"); }

void Always_up::Update() { gameObject().LookAt(*g); }

}  // namespace vr
