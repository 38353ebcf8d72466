#pragma once
// Shows the achievements in a menu: when it starts, each mission label of `arrTextAchievement`
// (a 3D text or an overlay label, in the order of the entries of the stored "Achievement")
// gains a second line "Difficulty: " + the level its entry records: "Low" (1), "Normal" (0.7),
// "High" (0.6), "Insane" (0.3), "Incredible" (0.1), "---" for anything else (10, never won).
// The number's text is matched exactly. Without a stored string every mission shows "---".
// The view never writes the stored settings; labels beyond the entries keep their text.

#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

// The name the view shows for a recorded number's text ("0.3": "Insane"; unknown: "---").
const char* AchievementLevelName(const std::string& number);

class AchievementView : public Component {
    VR_COMPONENT(AchievementView)
public:
    std::string achievementStr;                 // the achievement string read at start
    std::vector<std::string> arrStrDifficulty;  // the level name of each entry, in entry order
    std::vector<Ref<GameObject>> arrTextAchievement;  // the mission labels, in entry order

    void Start() override;
};

}  // namespace vr
