#pragma once
// The touch hand: the trigger volume of the object named "Ray" takes a key (tag "KeyObject")
// or offers its backpack to a lock (tag "Loker") as soon as it touches one. Put it on "Ray",
// with an AudioSource (the take sound). Its backpack is the one the stage volumes
// (TriggerZonePlayerStage) read; it writes no console or log lines.

#include <string>

#include "interaction/BackPack.h"
#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class AudioSource;

class HandManager : public Component {
    VR_COMPONENT(HandManager)
public:
    Asset<AudioClip> audiotakeSound;  // played when a key is taken
    BackPack backPack;                // the touch backpack; "defult" is added at start
    std::string backPackSTR;          // a readable copy of the backpack, rebuilt at every contact

    // Appends `item` to the backpack (for designer-bound events).
    void AddBackPack(const std::string& item);

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

private:
    Ref<AudioSource> takeSound;
};

}  // namespace vr
