#pragma once
// The difficulty chosen in the menu, stored under "Difficulty" (a float) where the missions read
// it: the player's and the display's health are multiplied by it, a non-lethal death zone hits
// for 90 x it, and a win is recorded at it. Smaller is harder; the menu's buttons pass 1 "Low",
// 0.7 "Normal", 0.6 "High", 0.3 "Insane" or 0.1 "Incredible".
//
// When it starts it stores 1, so each visit of the menu that holds it resets the game to "Low"
// until a level is picked again.

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Difficulty : public Component {
    VR_COMPONENT(Difficulty)
public:
    float difficulty = 1;  // the level set last; 1 after start

    // Remembers and stores `value` (any float, unchanged) and logs "Click Difficulty".
    void SetDifficulty(float value);

    void Start() override;
};

}  // namespace vr
