/*
 * Compares the run's difficulty with the mission's entry in the stored achievement string and
 * rewrites that entry when the run was harder. Start does it all in one pass: read the settings,
 * split the string, look for a beaten entry, replace it, join and store. Without a beaten entry it
 * returns before the string is rebuilt, so listeners of the event hear only of a stored record.
 */
#include "progress/AchievementManager.h"

#include <charconv>

#include "platform/scene/Engine.h"
#include "progress/AchievementText.h"

namespace vr {

void AchievementManager::Describe(TypeBuilder<AchievementManager>& t) {
    t.Field("achievementStr", &AchievementManager::achievementStr, "internal: the stored achievement string as read at start");
    t.Field("resultAchievementStr", &AchievementManager::resultAchievementStr, "internal: the achievement string rebuilt for storing");
    t.Field("difficulty", &AchievementManager::difficulty, "the run's difficulty; replaced at start by the stored \"Difficulty\"");
    t.Field("scene", &AchievementManager::scene, "the mission recorded; replaced at start by the stored \"NeedScene\"");
    t.Field("lavels", &AchievementManager::lavels, "internal: the entries \"scene:difficulty\" of the string, in order");
    t.Field("newAchievement", &AchievementManager::newAchievement, "fired after a new record was stored");
}

std::string AchievementNumber(float difficulty) {
    char text[32];
    // Seven digits hide the float's widening error: 0.7f becomes 0.69999998... as a double and is
    // written "0.7". to_chars adds no terminating zero, so the string is built up to the returned
    // end.
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(difficulty), std::chars_format::general, 7);
    return std::string(text, result.ptr);
}

// The number of an entry "scene:number[:...]" (its second piece), if it reads as a number.
static bool ReadEntryNumber(const std::string& entry, double& out) {
    const std::vector<std::string> pieces = SplitAchievement(entry, ':');
    if (pieces.size() < 2) return false;
    const std::string& text = pieces[1];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole piece must be consumed, so "10x" and an empty piece both fail.
    return error == std::errc() && end == text.data() + text.size();
}

void AchievementManager::Start() {
    Settings& settings = engine().settings();
    if (settings.HasKey("Difficulty")) difficulty = settings.GetFloat("Difficulty");
    if (settings.HasKey("NeedScene")) scene = settings.GetString("NeedScene");
    if (!settings.HasKey("Achievement")) settings.SetString("Achievement", kDefaultAchievement);
    achievementStr = settings.GetString("Achievement");

    const std::string key = scene + ":";
    lavels = SplitAchievement(achievementStr, '|');
    bool newRecord = false;
    for (const std::string& entry : lavels) {
        // The colon in the key keeps "ActionScene:" from matching "ActionScene2:10".
        if (entry.find(key) == std::string::npos) continue;
        double recorded = 0;
        if (!ReadEntryNumber(entry, recorded)) return;  // a broken number ends the recording
        if (recorded > static_cast<double>(difficulty)) {
            newRecord = true;
            break;
        }
    }
    if (!newRecord) return;

    for (std::string& entry : lavels)
        if (entry.find(key) != std::string::npos) {
            // The entry is rebuilt from the key, so pieces after the number are dropped:
            // "ActionScene:10:x" won at 1 becomes "ActionScene:1".
            entry = key + AchievementNumber(difficulty);
            break;
        }
    resultAchievementStr.clear();
    for (size_t i = 0; i < lavels.size(); ++i) resultAchievementStr += (i ? "|" : "") + lavels[i];
    settings.SetString("Achievement", resultAchievementStr);
    newAchievement.Fire();
}

}  // namespace vr
