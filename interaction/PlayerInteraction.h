#pragma once
// The gaze hand: resting the gaze on an item (tag "KeyObject", "Bomb" or "Loker") for the dwell
// time takes the key, sets the bomb or offers the backpack to the lock. Put it on an object with
// an AudioSource (the take sound); `camera` is the head camera.
//
// Every frame a gaze ray of `rayDistance` (layer 11). On one of the three tags the countdown
// `targetTimeShot` runs down by the frame time and the reticle shows the dwell filling; at 0 or
// below it starts again at the dwell time and the item hit then is handled. The countdown is
// shared by all items and keeps its value while the gaze is elsewhere: half the dwell on one item
// and half on another handles the second. A lock whose code is in the backpack therefore fires
// again at every dwell period while the gaze rests on it; a set bomb is no longer seen (its
// collider is off).
//
// What it sees and does goes to the in-headset console (VrConsole), a few lines a frame while
// it looks at an item; a failure while handling an item is reported there as
// "PlayerInteraction: I have some issue in this func" and ends that handling.

#include <string>

#include "interaction/BackPack.h"
#include "platform/audio/AudioClip.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class AudioSource;

class PlayerInteraction : public Component {
    VR_COMPONENT(PlayerInteraction)
public:
    BackPack backPack;                // the gaze backpack; "B3" is added at start
    float rayDistance = 4;            // length of the gaze ray, metres
    float targetTimeShot = 1;         // the dwell countdown, seconds; its designer value is the dwell time
    Ref<GameObject> camera;           // the head camera
    Asset<AudioClip> audiotakeSound;  // played when a key is taken

    // Appends `item` to the backpack (for designer-bound events).
    void AddBackPack(const std::string& item);

    // The dwell time (the designer's countdown), set at start.
    float dwellTime() const { return reTime; }
    // The item collider under the gaze at the last counted frame.
    Collider* lastTarget() const { return target.TryGet(); }

    void Start() override;
    void Update() override;

private:
    // Handles the item of `target`: bomb, key, lock, in that order.
    void Do();

    float reTime = 1;
    Ref<Collider> target;
    Ref<AudioSource> takeSound;
};

}  // namespace vr
