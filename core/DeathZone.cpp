#include "core/DeathZone.h"

#include <exception>

#include "core/DestructibleObject.h"
#include "core/PlayerController.h"
#include "enemies/EnemyMob.h"
#include "enemies/Swat.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace vr {

void DeathZone::Describe(TypeBuilder<DeathZone>& t) {
    t.Field("falseDeath", &DeathZone::falseDeath);
    t.Field("deleteBefore", &DeathZone::deleteBefore);
}

void DeathZone::OnTriggerEnter(Collider& other) {
    GameObject& entered = other.gameObject();

    if (entered.tag == "Player") {
        // A body tagged "Player" without a PlayerController is simply not hurt.
        try {
            PlayerController* player = entered.GetComponent<PlayerController>();
            if (!player) throw MissingReference("no PlayerController on '" + entered.name + "'");
            if (falseDeath) {
                Settings& settings = engine().settings();
                player->Damage(settings.HasKey("Difficulty") ? 90.0f * settings.GetFloat("Difficulty") : 90.0f);
            } else {
                player->Damage(100);
                player->Death(false);
            }
        } catch (const std::exception&) {
        }
    }

    if (entered.tag == "goal") {
        if (auto* swat = entered.GetComponent<Swat>()) swat->Damage(damageEnemy);
        if (auto* mob = entered.GetComponent<EnemyMob>()) mob->Damage(damageEnemy);
    }

    if (entered.tag == "goalAnother")
        if (auto* object = entered.GetComponent<DestructibleObject>()) object->Damage(damageEnemy);

    if (deleteBefore) scene().Destroy(&gameObject(), 0.2f);
}

}  // namespace vr
