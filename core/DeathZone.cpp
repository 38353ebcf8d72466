#include "core/DeathZone.h"

#include "core/Damage.h"
#include "core/PlayerController.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Require.h"

namespace vr {

namespace {
// Of the targets ("goal"), only these two enemies; zombies and smart zombies walk through.
const char* const kTargetsHurt[] = {"Swat", "EnemyMob"};
const DamageRule kTargetRule{kTargetsHurt, {}};
// Of the scenery ("goalAnother"), the destructible objects.
const char* const kSceneryHurt[] = {"DestructibleObject"};
const DamageRule kSceneryRule{kSceneryHurt, {}};
}  // namespace

void DeathZone::Describe(TypeBuilder<DeathZone>& t) {
    t.Field("falseDeath", &DeathZone::falseDeath, "true: the player takes a heavy hit of 90 times the stored \"Difficulty\"; false: 100 and the scene \"Death\"");
    t.Field("deleteBefore", &DeathZone::deleteBefore, "true: the volume is removed 0.2 s after any collider enters it");
}

void DeathZone::OnTriggerEnter(Collider& other) {
    GameObject& entered = other.gameObject();

    if (entered.tag == "Player") {
        // A body tagged "Player" without a PlayerController is simply not hurt.
        TryStep([&] {
            PlayerController* player = entered.GetComponent<PlayerController>();
            if (!player) throw MissingReference("no PlayerController on '" + entered.name + "'");
            if (falseDeath) {
                Settings& settings = engine().settings();
                player->Damage(settings.HasKey("Difficulty") ? 90.0f * settings.GetFloat("Difficulty") : 90.0f);
            } else {
                player->Damage(100);
                player->Death(false);
            }
        });
    }

    if (entered.tag == "goal") HitObject(entered, damageEnemy, kTargetRule);
    if (entered.tag == "goalAnother") HitObject(entered, damageEnemy, kSceneryRule);

    if (deleteBefore) scene().Destroy(&gameObject(), 0.2f);
}

}  // namespace vr
