/*
 * Turns the stored achievement string into level names and appends them to the menu's labels.
 * Start splits the string into entries, maps each entry's number to a name, then pairs names with
 * labels purely by position, so the labels must be listed in entry order.
 */
#include "progress/AchievementView.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/TextAccess.h"
#include "progress/AchievementManager.h"
#include "progress/AchievementText.h"

namespace vr {

void AchievementView::Describe(TypeBuilder<AchievementView>& t) {
    t.Field("achievementStr", &AchievementView::achievementStr, "internal: the achievement string read at start");
    t.Field("arrStrDifficulty", &AchievementView::arrStrDifficulty, "internal: the level name of each entry, in entry order");
    t.Field("arrTextAchievement", &AchievementView::arrTextAchievement,
            "the mission labels (3D texts or overlay labels), in the order of the achievement entries");
}

const char* AchievementLevelName(const std::string& number) {
    static constexpr std::pair<const char*, const char*> kLevels[] = {
        {"1", "Low"}, {"0.7", "Normal"}, {"0.6", "High"}, {"0.3", "Insane"}, {"0.1", "Incredible"}};
    // Compares text, not values: "0.70" or "1.0" would give "---", so the keys must stay as
    // AchievementNumber writes them.
    for (const auto& [text, name] : kLevels)
        if (number == text) return name;
    return "---";
}

void AchievementView::Start() {
    arrStrDifficulty.clear();
    Settings& settings = engine().settings();
    achievementStr = settings.HasKey("Achievement") ? settings.GetString("Achievement") : kDefaultAchievement;
    for (const std::string& entry : SplitAchievement(achievementStr, '|')) {
        const std::vector<std::string> pieces = SplitAchievement(entry, ':');
        // An entry without a colon still adds a name, which keeps the later entries lined up with
        // their labels.
        arrStrDifficulty.emplace_back(pieces.size() < 2 ? "---" : AchievementLevelName(pieces[1]));
    }
    // The shorter list sets the limit, so neither is indexed past its end.
    const size_t shown = std::min(arrTextAchievement.size(), arrStrDifficulty.size());
    for (size_t i = 0; i < shown; ++i) {
        std::string& label = TextOf(*arrTextAchievement[i]);
        label += "\nDifficulty: " + arrStrDifficulty[i];
    }
}

}  // namespace vr
