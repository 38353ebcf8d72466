#pragma once
// The test player of `vrshooter sim --autoplay`: a stand-in for a person wearing the viewer. At
// each frame's input moment it turns the head camera (the object tagged "MainCamera") toward a
// live target at a human turn rate and rests on it while it stays live and in sight; the gun then
// fires by itself as it would for a person. It only moves the head: no game state is touched.
//
// Choice of target: a live one is an active object tagged "goal" or "goalAnother" that is not
// being destroyed. The current target is kept while it is live and in sight. Otherwise the
// nearest target in sight (the gaze ray on layer 11 would meet it) within `viewAngle` of the
// current gaze, else the nearest in sight anywhere around, else the nearest of all (the player
// turns toward what it hears coming).
//
// On a helicopter ride (a scene with a bazooka) the ride comes first: it keeps incoming
// air-defence rockets, then machines, in the bazooka's sight (RidePlayer.h).
//
// With no target left it does the mission's chores, one at a time, resting the gaze on each
// until the game has handled it: the nearest item in sight within the gaze hand's reach (a key
// not yet taken, a bomb not yet set, a lock not yet tried), else the nearest teleport point in
// sight that it has not stood on, the points inside a mission exit last. A key is rested on until
// it is taken, a bomb until it is set, a point until the player stands on it, a lock for one
// dwell time of the gaze hand (and it is tried again after each key taken). A chore it cannot
// finish within three dwell times of gaze, or ten seconds, is given up.

#include <functional>

#include "platform/base/Math.h"

namespace vr {

class Engine;
class GameObject;

struct AutoplayOptions {
    float turnRate = 120;   // degrees per second, at most
    float viewAngle = 60;   // degrees from the gaze within which a target counts as in view
    float choreTimeout = 10;  // seconds after which a chore it cannot finish is given up
};

// Turns `head` toward `direction` (world) by at most `maxDegrees`, keeping it upright: the test
// player's head movement, shared by the target player and the menu player.
void TurnHeadToward(GameObject& head, const Vec3& direction, float maxDegrees);

// One test player; each call of the result is one frame's input.
std::function<void(Engine&)> MakeAutoplay(AutoplayOptions options = {});
// Makes `sim --autoplay` use MakeAutoplay.
void RegisterAutoplay();

}  // namespace vr
