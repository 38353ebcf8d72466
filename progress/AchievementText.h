#pragma once
// Reading the achievement string (see AchievementManager.h), shared by the recorder and the view.

#include <string>
#include <string_view>
#include <vector>

namespace vr {

// `text` split at every `separator`, empty pieces kept ("a||b" gives "a", "", "b"; "" gives one
// empty piece).
std::vector<std::string> SplitAchievement(std::string_view text, char separator);

}  // namespace vr
