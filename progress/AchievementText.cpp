/*
 * Cuts text into owned copies of the pieces between separators; a trailing separator leaves one
 * last empty piece, so the result is never empty.
 */
#include "progress/AchievementText.h"

namespace vr {

std::vector<std::string> SplitAchievement(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        if (end == std::string_view::npos) {
            pieces.emplace_back(text.substr(begin));
            return pieces;
        }
        pieces.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

}  // namespace vr
