#pragma once
// A key (on an item tagged "KeyObject"). Taking it, by gaze or by touch, puts its code into the
// taker's backpack, fires its designer-bound events and deactivates the key's object 1 s later.
// Until then it can be taken again, which adds the code again. Scheduled on itself by name:
// "SetOff".

#include <string>

#include "interaction/BackPack.h"
#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneEvent.h"

namespace vr {

class AudioSource;

class Key : public Component {
    VR_COMPONENT(Key)
public:
    std::string key;    // the code put into the backpack
    SceneEvent events;  // fired each time the key is taken

    // Takes the key: this component goes off, the events fire, "SetOff" is due in 1 s; returns
    // the code.
    std::string GetKey();

private:
    void SetOff();
};

// The take sound of a hand: the AudioSource on `hand`, given `sound`. Throws MissingReference
// when `hand` carries none.
AudioSource& PrepareTakeSound(const GameObject& hand, const Asset<AudioClip>& sound);

// How both hands take a key: `takeSound` gets `sound`, the key gives its code, the code goes
// into `backPack`, `takeSound` plays. Returns the code. Throws MissingReference when
// `takeSound` is missing (before the key is taken).
std::string TakeKey(Key& item, const Ref<AudioSource>& takeSound, const Asset<AudioClip>& sound, BackPack& backPack);

}  // namespace vr
