#pragma once
// Gaze rays: the player's only pointer. Every gaze ray (the gun, items, teleport points, menu
// buttons) starts at the head camera's position and points along its forward axis; each caller
// has its own length and layer mask (layer 11 only unless it says otherwise).
//
//     RaycastHit hit;
//     if (CastGaze(*head, hit, 30)) ...            // layer 11, 30 m
//     ShowGazeProgress(*head, 1 - timer / setTimer);  // the reticle's dwell arc for this frame
//
// Both may be called from any hook. No allocation.

#include <cstdint>

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace vr {

class GameObject;
class Scene;

// The gaze layer: enemies, items, teleport points and buttons carry their colliders on it.
inline constexpr int kGazeLayer = 11;
inline constexpr uint32_t kGazeMask = 1u << kGazeLayer;  // 2048

// The head camera: the first active object tagged "MainCamera", or null.
GameObject* FindHeadCamera(const Scene& scene);

// Casts the gaze ray of `head` up to `length` metres against `layerMask` and reports the nearest
// collider hit (see Raycast in Physics.h for triggers and rays that start inside a collider).
bool CastGaze(const GameObject& head, RaycastHit& hit, float length, uint32_t layerMask = kGazeMask);

// Shows `fraction` (0 empty .. 1 full, clamped) as the dwell arc of the gaze marker on `head`
// for this frame; a frame in which nothing calls it shows an empty arc. Does nothing when the
// head carries no GazeReticle (headless tests, scenes without a marker).
void ShowGazeProgress(const GameObject& head, float fraction);

}  // namespace vr
