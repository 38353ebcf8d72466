#pragma once
// The achievement recorder: put it in a scene the player reaches only by winning a mission
// ("Win"). When it starts it records the difficulty of the run for the chosen mission, if that
// is harder (a smaller number) than the one on record, and then fires `newAchievement`.
//
// The record is one stored string, "Achievement": entries "scene:difficulty" joined by "|", in
// the order of the menu's mission labels. 10 means never won. The number is written with at
// most 7 significant digits and no trailing zeros ("1", "0.7", "0.3"), read back as a double.
// Entries are never added or removed; a mission without an entry is never recorded.
//
// A mission's entry is found by the text `scene` + ":" anywhere in it, so a mission name must
// not end another mission's name ("Scene" would match "ActionScene:10").

#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/scene/SceneEvent.h"

namespace vr {

// Stored whenever the recorder finds no "Achievement": every mission never won.
inline constexpr const char* kDefaultAchievement =
    "ActionScene:10|ActionScene2:10|ActionScene3:10|ActionScene4:10|ActionScene5:10";

// `difficulty` as the achievement string writes it: general format, at most 7 significant
// digits, no trailing zeros (0.7f gives "0.7", 1 gives "1").
std::string AchievementNumber(float difficulty);

class AchievementManager : public Component {
    VR_COMPONENT(AchievementManager)
public:
    std::string achievementStr;        // the stored string as read at start
    std::string resultAchievementStr;  // the string rebuilt for storing
    float difficulty = 0;              // the run's difficulty; the stored "Difficulty" replaces it
    std::string scene;                 // the mission recorded; the stored "NeedScene" replaces it
    std::vector<std::string> lavels;   // the entries of achievementStr, in order
    SceneEvent newAchievement;         // fired after a new record was stored

    void Start() override;
};

}  // namespace vr
