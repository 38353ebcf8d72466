/*
 * Collects candidates by tag once in Start, then faces the one chosen by target_num each frame;
 * objects tagged later do not join the list.
 */
#include "vehicles/LookAt_me.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

void LookAt_me::Describe(TypeBuilder<LookAt_me>& t) {
    t.Field("myTag", &LookAt_me::myTag, "not used; the turret always looks for \"goal_I\"");
    t.Field("targets", &LookAt_me::targets, "set at start to every object tagged \"goal_I\", in the order the scene lists them");
    t.Field("target_num", &LookAt_me::target_num, "index in targets of the object the turret faces");
}

void LookAt_me::Start() {
    // Drops entries set beforehand, so target_num indexes only objects found by the search.
    targets.clear();
    for (GameObject* found : scene().FindGameObjectsWithTag("goal_I")) targets.emplace_back(found);
}

void LookAt_me::Update() {
    if (target_num < 0 || target_num >= static_cast<int>(targets.size())) return;
    if (const GameObject* target = targets[static_cast<size_t>(target_num)].TryGet()) gameObject().LookAt(*target);
}

}  // namespace vr
