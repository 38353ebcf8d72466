/*
 * Gives out a key's code and holds the taking steps that the touch and gaze hands share. TakeKey
 * drives GetKey, which fires the events at once and leaves the deactivation to a delayed SetOff.
 */
#include "interaction/Key.h"

#include "platform/audio/AudioSource.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/RequireComponent.h"

namespace vr {

void Key::Describe(TypeBuilder<Key>& t) {
    t.Field("key", &Key::key, "the code put into the backpack of the hand that takes the key");
    t.Field("events", &Key::events, "fired each time the key is taken");
    t.Op("GetKey", &Key::GetKey);
    t.Op("SetOff", &Key::SetOff);
}

std::string Key::GetKey() {
    SetEnabled(false);
    events.Fire();
    Invoke("SetOff", 1);
    return key;
}

void Key::SetOff() { gameObject().SetActive(false); }

AudioSource& PrepareTakeSound(const GameObject& hand, const Asset<AudioClip>& sound) {
    AudioSource& source = RequireComponent<AudioSource>(hand);
    source.clip = sound;
    return source;
}

std::string TakeKey(Key& item, const Ref<AudioSource>& takeSound, const Asset<AudioClip>& sound, BackPack& backPack) {
    takeSound->clip = sound;
    std::string code = item.GetKey();
    // The key's events have already fired inside GetKey, so names they add to this backpack stand
    // ahead of the key's own code.
    backPack.items.push_back(code);
    takeSound->Play();
    return code;
}

}  // namespace vr
