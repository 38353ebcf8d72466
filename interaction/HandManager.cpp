/*
 * Handles touch contacts with keys and locks, sorting them by tag and passing them to TakeKey or
 * OfferBackPack, the same helpers the gaze hand uses. Both work on this component's backPack, so a
 * key taken at one contact can open a lock at a later one. Start must run first, because it binds
 * the AudioSource that TakeKey plays.
 */
#include "interaction/HandManager.h"

#include "interaction/Key.h"
#include "interaction/Loker.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"

namespace vr {

void HandManager::Describe(TypeBuilder<HandManager>& t) {
    t.Field("audiotakeSound", &HandManager::audiotakeSound, "played when a key is taken");
    t.Field("backPack", &HandManager::backPack, "the touch backpack: item names in order; \"defult\" is added at start");
    t.Field("backPackSTR", &HandManager::backPackSTR, "a readable copy of the backpack for designers, rebuilt at every contact");
    t.Op("AddBackPack", &HandManager::AddBackPack);
}

void HandManager::Start() {
    takeSound = &PrepareTakeSound(gameObject(), audiotakeSound);
    backPack.items.push_back("defult");
}

void HandManager::AddBackPack(const std::string& item) { backPack.items.push_back(item); }

void HandManager::OnTriggerEnter(Collider& other) {
    // The copy is made before the contact is handled, so a key taken now appears in it only from
    // the next contact on.
    backPackSTR.clear();
    for (const std::string& item : backPack.items) {
        backPackSTR += ' ';
        backPackSTR += item;
    }
    GameObject& touched = other.gameObject();
    if (touched.tag == "KeyObject")
        if (auto* key = touched.GetComponent<Key>()) TakeKey(*key, takeSound, audiotakeSound, backPack);
    if (touched.tag == "Loker")
        if (auto* lock = touched.GetComponent<Loker>()) OfferBackPack(*lock, backPack);
}

}  // namespace vr
