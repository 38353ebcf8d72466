#pragma once
// The player: health scaled by the stored difficulty, regeneration every 4 seconds, the blood
// tint in front of the head camera, and the death scene.
//
// Sits on the player's body (tag "Player", collider on layer 11). Enemies call Damage on every
// attack; death zones call Damage and Death. Scheduled on itself by name: "Regeneration".

#include "core/Hp.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class PlayerController : public Component {
    VR_COMPONENT(PlayerController)
public:
    // The designer's starting health; multiplied by the stored "Difficulty" at start, then the
    // player's health as of the last refresh of the blood overlay.
    float hp = 0.0f;
    // The blood overlay in front of the camera; its MeshRenderer's colour becomes (k, 0, 0, k)
    // with k = 1 - health / starting health.
    Ref<GameObject> cameraCanvasBloodHP;

    // Takes a hit of `dam` health; the hit that brings the health to 0 loads "Death".
    void Damage(float dam);
    // With `checkHp` false loads "Death" at once (at the end of the frame); with true only when
    // the health record is at 0.
    void Death(bool checkHp);

    // The health record (current and starting health), valid once the component has started.
    const Hp& health() const { return hpObj; }
    bool started() const { return hpMade; }
    // Puts the health at `health` (at most the starting health) and refreshes the overlay; for
    // level tests. Throws MissingReference before the component has started.
    void SetHealth(float health);

    void Start() override;

private:
    // One regeneration tick: heals 90 % of the current health, or 9 % of the starting health
    // from 0, capped at the starting health.
    void Regeneration();
    // Refreshes `hp` and the blood overlay from the record.
    void ViewDamage();
    // Throws MissingReference when the record has not been made yet.
    void RequireHealth() const;

    Hp hpObj;
    bool hpMade = false;  // the record exists (the component has started)
};

}  // namespace vr
