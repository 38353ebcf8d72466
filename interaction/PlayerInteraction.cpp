/*
 * Turns a resting gaze into an action on the item hit. Update casts the ray, filters by tag,
 * counts the dwell down and calls Do when it runs out; Do then goes by the item's components, not
 * its tag. Both use target to pass the item on.
 */
#include "interaction/PlayerInteraction.h"

#include <exception>

#include "content/VrConsole.h"
#include "interaction/Bomb.h"
#include "interaction/Key.h"
#include "interaction/Loker.h"
#include "platform/audio/AudioSource.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/view/Gaze.h"

namespace vr {

void PlayerInteraction::Describe(TypeBuilder<PlayerInteraction>& t) {
    t.Field("backPack", &PlayerInteraction::backPack, "the gaze backpack: item names in order; \"B3\" is added at start");
    t.Field("rayDistance", &PlayerInteraction::rayDistance, "length of the gaze ray for items, metres");
    t.Field("targetTimeShot", &PlayerInteraction::targetTimeShot, "the dwell countdown, seconds; its designer value is the dwell time");
    t.Field("camera", &PlayerInteraction::camera, "the head camera the gaze ray starts from");
    t.Field("audiotakeSound", &PlayerInteraction::audiotakeSound, "played when a key is taken");
    t.Op("AddBackPack", &PlayerInteraction::AddBackPack);
}

void PlayerInteraction::Start() {
    // targetTimeShot is both the designer's setting and the live countdown, so its value must be
    // saved before the first Update lowers it.
    reTime = targetTimeShot;
    takeSound = &PrepareTakeSound(gameObject(), audiotakeSound);
    backPack.items.push_back("B3");
}

void PlayerInteraction::AddBackPack(const std::string& item) { backPack.items.push_back(item); }

void PlayerInteraction::Update() {
    const GameObject& head = *camera;
    RaycastHit hit;
    if (!CastGaze(head, hit, rayDistance)) return;
    const std::string& tag = hit.gameObject->tag;
    if (tag == "KeyObject") {
        engine().log.Write("PlayerInteraction: tagsInteraction ");
        VrConsole::Log(engine(), "PlayerInteraction: tagsInteraction " + tag);
    } else if (tag == "Bomb" || tag == "Loker") {
        VrConsole::Log(engine(), "PlayerInteraction: tagsInteraction " + tag);
    } else {
        return;
    }
    target = hit.collider;
    targetTimeShot -= engine().time.deltaTime;
    VrConsole::Log(engine(), "PlayerInteraction: I look at " + tag);
    // With a dwell of 1 s and 0.25 s left this passes 1 - 0.25 / 1 = 0.75; on the frame that
    // crosses zero the value can go slightly above 1.
    ShowGazeProgress(head, 1 - targetTimeShot / reTime);
    if (targetTimeShot <= 0) {
        // Reset before Do, so the next handling needs a full dwell even when this one fails.
        targetTimeShot = reTime;
        Do();
    }
}

void PlayerInteraction::Do() {
    try {
        VrConsole::Log(engine(), "PlayerInteraction: Do ");
        GameObject& item = target->gameObject();
        if (auto* bomb = item.GetComponent<Bomb>()) bomb->SetBobm();
        // The key comes before the lock, so an item with both components has its code in the
        // backpack by the time its lock is offered the entries.
        if (auto* key = item.GetComponent<Key>()) {
            const std::string code = TakeKey(*key, takeSound, audiotakeSound, backPack);
            VrConsole::Log(engine(), "PlayerInteraction: Add key code " + code);
        } else {
            VrConsole::Log(engine(), "PlayerInteraction: It is not key ");
        }
        if (auto* lock = item.GetComponent<Loker>())
            if (auto accepted = OfferBackPack(*lock, backPack)) engine().log.Write("Find KeyObject: " + *accepted);
    } catch (const std::exception&) {
        // An exception skips the remaining steps but does not undo the finished ones; catching it
        // here keeps it from leaving Update.
        VrConsole::Log(engine(), "PlayerInteraction: I have some issue in this func");
    }
}

}  // namespace vr
