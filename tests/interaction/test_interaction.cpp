// Taking keys, opening locks and setting bombs by gaze and by touch; the two backpacks.

#include <gtest/gtest.h>

#include "content/VrConsole.h"
#include "interaction/Bomb.h"
#include "interaction/HandManager.h"
#include "interaction/Key.h"
#include "interaction/Loker.h"
#include "interaction/PlayerInteraction.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/view/GazeReticle.h"
#include "platform/render/MeshRenderer.h"
#include "tests/core/CoreScenes.h"
#include "tests/interaction/ItemScenes.h"

using namespace vr;
using namespace vr::test;

namespace {

// Builds small scenes with a gaze head, a gaze hand and a touch hand, steps the engine frame by
// frame and checks what keys, locks and bombs do. Each test calls Load first, then aims the head
// at an item or moves an item into the touch hand, and runs frames. Results are read from the two
// backpacks, from the in-world console and from the engine log, which are separate outputs. An
// eighth of a second has an exact binary form, so the dwell countdown reaches its end on a whole
// frame without rounding drift.
constexpr float kDt = 0.125f;  // eight frames make one second of gaze exactly

using Items = std::vector<std::string>;

class InteractionTest : public ::testing::Test {
protected:
    // The materials are written before the scene is loaded, so a bomb that names them finds them.
    // The helper returns void because ASSERT_TRUE can only be used in a void function.
    void Load(const std::string& objects) {
        t.WriteAsset("materials/unset.json", R"({"color": [0, 1, 0]})");
        t.WriteAsset("materials/set.json", R"({"color": [1, 0, 0]})");
        ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + GazeHead() + ", " + GazeHand() + ", " + TouchHand() + ", " +
                                objects + "]}"));
        // The first frame is run with the gaze on nothing, so every test starts with a full
        // countdown of 1 s and can count its frames from there.
        LookAtSky(t);
        t.Run(1, kDt);
        gaze = t.Get<PlayerInteraction>("Hands");
        touch = t.Get<HandManager>("Ray");
    }
    // Counts the console lines that are exactly `line`.
    int ConsoleLines(const std::string& line) {
        int n = 0;
        // The comparison adds 1 for an equal line and 0 otherwise. A line with more text after the
        // searched words does not count, and trailing spaces matter.
        for (const auto& l : VrConsole::Lines(t.engine()).textLines) n += l == line;
        return n;
    }
    float Progress() { return t.Get<GazeReticle>("Head")->progress(); }

    TestEngine t;
    // Both pointers are set by Load and point at components of the scene held by t; the fixture
    // does not own them.
    PlayerInteraction* gaze = nullptr;
    HandManager* touch = nullptr;
};

// A fresh gaze backpack holds "Null" and "B3", a fresh touch backpack "Null" and "defult". Looking
// at the three locks in turn therefore opens the first two and leaves the third shut.
TEST_F(InteractionTest, FreshBackpacksAndLocksThatOpenWithoutAKey) {
    // Each lock appends "opened <name>" to the gaze backpack when it accepts a code.
    auto opens = [](const char* name) {
        return fmt::format(R"([{{"target": "Hands", "component": "PlayerInteraction", "call": "AddBackPack", "arg": "opened {}"}}])", name);
    };
    Load(LockItem("B3Lock", "B3", "[-1, 1.7, 2]", opens("B3Lock")) + ", " +
         LockItem("NullLock", "Null", "[0, 1.7, 2]", opens("NullLock")) + ", " +
         LockItem("TouchLock", "defult", "[1, 1.7, 2]", opens("TouchLock")));
    EXPECT_EQ(gaze->backPack.items, (Items{"Null", "B3"}));
    EXPECT_EQ(touch->backPack.items, (Items{"Null", "defult"}));
    for (const char* lock : {"B3Lock", "NullLock", "TouchLock"}) {
        LookAt(t, lock);
        // Eight frames are one full dwell, and a completed dwell refills the countdown, so each
        // lock gets exactly one attempt.
        t.Run(8, kDt);
    }
    EXPECT_EQ(gaze->backPack.items, (Items{"Null", "B3", "opened B3Lock", "opened NullLock"}))
        << "the touch backpack's \"defult\" is not in the gaze backpack";
    EXPECT_EQ(t.log().CountExact("Find KeyObject: B3"), 1u);
    EXPECT_EQ(t.log().CountExact("Find KeyObject: Null"), 1u);
    // Three dwells give three of these lines, so the text also appears for the two locks that
    // accepted their code. It cannot be used to tell a refusal.
    EXPECT_EQ(ConsoleLines("PlayerInteraction: It is not key "), 3);
}

// The countdown belongs to the gaze hand and not to the item. Four frames on A bring it from 1 to
// 0.5, the sky leaves it there, and four frames on B finish it, so B is taken after half a second
// of its own.
TEST_F(InteractionTest, DwellCountdownIsSharedAndKeptWhileLookingAway) {
    Load(KeyItem("A", "KA", "[-0.5, 1.7, 2]") + ", " + KeyItem("B", "KB", "[0.5, 1.7, 2]"));
    LookAt(t, "A");
    t.Run(4, kDt);  // half the dwell on A
    EXPECT_FLOAT_EQ(gaze->targetTimeShot, 0.5f);
    EXPECT_FLOAT_EQ(Progress(), 0.5f) << "the reticle shows the dwell half full";
    LookAtSky(t);
    t.Run(8, kDt);
    EXPECT_FLOAT_EQ(gaze->targetTimeShot, 0.5f) << "looking away keeps the countdown";
    EXPECT_EQ(Progress(), 0) << "and shows no dwell";
    LookAt(t, "B");
    // Three frames bring the countdown from 0.5 to 0.125, one frame short of a take, so the
    // backpack still has its two starting codes.
    t.Run(3, kDt);
    EXPECT_EQ(gaze->backPack.items.size(), 2u);
    t.Run(1, kDt);  // the other half, on B
    EXPECT_EQ(gaze->backPack.items, (Items{"Null", "B3", "KB"}));
    EXPECT_EQ(gaze->lastTarget(), t.Find("B")->GetComponent<Collider>());
    EXPECT_FLOAT_EQ(gaze->targetTimeShot, gaze->dwellTime());
    EXPECT_TRUE(t.Get<Key>("A")->enabled());
    // Taking a key switches its Key component off, yet the second take further down shows that
    // this alone does not stop it from being taken.
    EXPECT_FALSE(t.Get<Key>("B")->enabled());
    EXPECT_EQ(ConsoleLines("PlayerInteraction: Add key code KB"), 1);
    // Four frames on A and four on B make eight; the eight frames on the sky add none.
    EXPECT_EQ(t.log().CountExact("PlayerInteraction: tagsInteraction "), 8u) << "one engine line per frame on a key";
    // These eight frames are a second full dwell, which ends about when the first take's removal
    // is due. Both expectations below depend on the take coming first.
    t.Run(8, kDt);  // 1 s after taking it the key goes; still looked at, it is taken again before
    EXPECT_FALSE(t.Find("B")->activeSelf());
    EXPECT_EQ(gaze->backPack.items, (Items{"Null", "B3", "KB", "KB"})) << "a key can be taken again until it goes";
    EXPECT_TRUE(touch->backPack.items == (Items{"Null", "defult"})) << "a key taken by gaze is not in the touch backpack";
}

// Dwells end on frames 8, 16 and 24 of the 28, and the last four frames are only half a dwell,
// which gives three openings and not four.
TEST_F(InteractionTest, LockFiresItsEventsOncePerDwellPeriod) {
    t.WriteAsset("materials/open.json", R"({"color": [0, 0, 1]})");
    Load(Item("Door", "Loker", "[0, 1.7, 2]", R"({"type": "MeshRenderer"}, {"type": "Loker", "fields": {"needKey": "B3",
              "onReplaceMaterial": true, "replaceMaterial": "materials/open.json",
              "events": [{"target": "Hands", "component": "PlayerInteraction", "call": "AddBackPack", "arg": "opened"}]}})"));
    auto* lock = t.Get<Loker>("Door");
    LookAt(t, "Door");
    t.Run(28, kDt);  // 3.5 s of gaze
    EXPECT_EQ(t.log().CountExact("Find KeyObject: B3"), 3u);
    EXPECT_EQ(gaze->backPack.items, (Items{"Null", "B3", "opened", "opened", "opened"}))
        << "each accepted code repeats the events; the lock keeps no open state";
    EXPECT_EQ(t.Get<MeshRenderer>("Door")->sharedMaterial.path, "materials/open.json");
    // The lock needs "B3" and is asked directly here, without any gaze, so only the letter's case
    // differs.
    EXPECT_FALSE(lock->Check("b3")) << "codes are case-sensitive";
}

// The bomb stands at z 2 and the key right behind it at z 3, so the key can be reached only once
// the bomb's collider is off.
TEST_F(InteractionTest, BombSetByGazeLetsTheRayPassToWhatLiesBehind) {
    // The null entry stands between two names on purpose: Fuse must go as well, so the removal has
    // to pass over an empty entry and carry on.
    Load(BombItem("Bomb1", "[0, 1.7, 2]",
                  R"({"start": "materials/unset.json", "theEnd": "materials/set.json", "destroyTheEnd": ["Wire", null, "Fuse"]})") +
         ", " + KeyItem("Behind", "K9", "[0, 1.7, 3]") + R"(, {"name": "Wire"}, {"name": "Fuse"})");
    auto* bomb = t.Get<Bomb>("Bomb1");
    EXPECT_EQ(t.Get<MeshRenderer>("Bomb1")->sharedMaterial.path, "materials/unset.json");
    WriteSilentWav(t, "sounds/set.wav", 0.5f);
    std::string error;
    auto* sound = t.Get<AudioSource>("Bomb1");
    // The clip is given to the source by hand before the dwell ends, because setting the bomb is
    // what starts the sound. At half a second long it is still playing when it is checked right
    // after the eighth frame.
    sound->clip = {"sounds/set.wav", t->assets().Load<AudioClip>("sounds/set.wav", error)};
    ASSERT_TRUE(sound->clip) << error;
    LookAt(t, "Bomb1");
    t.Run(8, kDt);
    EXPECT_TRUE(bomb->bombActive);
    EXPECT_EQ(t.Get<MeshRenderer>("Bomb1")->sharedMaterial.path, "materials/set.json");
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_FALSE(t.Get<BoxCollider>("Bomb1")->enabled());
    EXPECT_EQ(t.Find("Wire"), nullptr);
    EXPECT_EQ(t.Find("Fuse"), nullptr);
    // The tag line is written on each of the eight frames, the line below it once for the whole
    // dwell.
    EXPECT_EQ(ConsoleLines("PlayerInteraction: tagsInteraction Bomb"), 8);
    EXPECT_EQ(ConsoleLines("PlayerInteraction: It is not key "), 1);
    // Setting the bomb refilled the countdown, so the key behind needs a full dwell of eight
    // frames again.
    t.Run(8, kDt);  // the same gaze now meets the key behind
    EXPECT_EQ(gaze->backPack.items, (Items{"Null", "B3", "K9"}));
}

TEST_F(InteractionTest, AFailureWhileHandlingAnItemIsReportedOnTheConsole) {
    // A lock that wants to change its look but has no renderer to change; a tagged item
    // without any item component still counts for the dwell.
    Load(Item("Broken", "Loker", "[-0.5, 1.7, 2]", R"({"type": "Loker", "fields": {"needKey": "B3", "onReplaceMaterial": true}})") +
         ", " + Item("Plain", "KeyObject", "[0.5, 1.7, 2]"));
    LookAt(t, "Broken");
    t.Run(8, kDt);
    EXPECT_EQ(ConsoleLines("PlayerInteraction: I have some issue in this func"), 1);
    // "B3" is in the gaze backpack, so the code itself would match. No match line means that the
    // failure over the missing renderer comes before the lock logs it.
    EXPECT_EQ(t.log().CountExact("Find KeyObject: B3"), 0u);
    LookAt(t, "Plain");
    t.Run(8, kDt);
    // Two dwells, two lines of each kind: the dwell that failed is counted like the plain one. The
    // issue line stays at one, as Plain has nothing that could fail.
    EXPECT_EQ(ConsoleLines("PlayerInteraction: Do "), 2);
    EXPECT_EQ(ConsoleLines("PlayerInteraction: It is not key "), 2);
    EXPECT_EQ(ConsoleLines("PlayerInteraction: I have some issue in this func"), 1);
}

// The key starts 3 m to the side, out of the hand's reach, and the test moves the key while the
// hand stays still.
TEST_F(InteractionTest, KeyTouchedTwiceIsAddedTwiceAndOnlyToTheTouchBackpack) {
    Load(KeyItem("Key", "K7", "[3, 1.7, 0.5]",
                 R"([{"target": "Hands", "component": "PlayerInteraction", "call": "AddBackPack", "arg": "event"}])"));
    GameObject* key = t.Find("Key");
    auto touchAt = [&](const char* where) {
        // Comparing with a std::string compares the text; two char pointers would compare
        // addresses.
        key->SetPosition(where == std::string("hand") ? Vec3(0, 1.7f, 0.5f) : Vec3(3, 1.7f, 0.5f));
        t.Run(1, kDt);
    };
    touchAt("hand");
    EXPECT_EQ(touch->backPackSTR, " Null defult") << "rebuilt before the key is added";
    // The key has to leave the hand for a frame, so that coming back is a new touch.
    touchAt("away");
    touchAt("hand");  // 0.25 s after the first touch
    EXPECT_EQ(touch->backPack.items, (Items{"Null", "defult", "K7", "K7"}));
    // The text is one take behind the list: the second touch rebuilds it from the three codes held
    // before, then adds the second "K7" to the list only.
    EXPECT_EQ(touch->backPackSTR, " Null defult K7");
    EXPECT_EQ(gaze->backPack.items, (Items{"Null", "B3", "event", "event"})) << "the key's events fire at each take";
    // The second touch came 0.25 s after the first, and six frames add 0.75 s. The key is gone at
    // 1 s, so the second take does not put its removal off.
    t.Run(6, kDt);
    EXPECT_FALSE(key->activeSelf()) << "1 s after the first take";
    EXPECT_TRUE(VrConsole::Lines(t.engine()).textLines.size() == 1u) << "the touch hand writes no console lines";
}

}  // namespace
