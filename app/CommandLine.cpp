/*
 * Turns a refused command line into one line of advice, and rebuilds the command line as text. The
 * advice first checks the command word, then walks the remaining arguments and stops at the first
 * one it can explain. Wrong commands and wrong options both go through the same nearest-word
 * search, which rests on edit distance.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace vr {

namespace {

// Counts insertions, deletions and substitutions with a single row: after step i, row[j] is the
// distance between the first i letters of a and the first j of b. Swapped letters cost two, so
// "smi" to "sim" is 2.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, because the next column needs it as its diagonal.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : ", ") + w;
    return out;
}

}  // namespace

std::string NearestWord(std::string_view word, const std::vector<std::string>& candidates) {
    std::string best;
    // One more than the largest distance accepted: up to 2 for words shorter than nine letters, 3
    // for nine, 4 for twelve. The strict test below also leaves the first of equally near
    // candidates in place.
    size_t bestDistance = std::max<size_t>(2, word.size() / 3) + 1;
    for (const auto& c : candidates) {
        // A prefix of a longer name ("--fram") is the likeliest slip of all.
        const size_t d = c.size() > word.size() && c.compare(0, word.size(), word) == 0 ? 1 : EditDistance(word, c);
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return best;
}

std::string HintForArguments(const CLI::App& app, int argc, const char* const* argv) {
    if (argc < 2) return "";
    std::vector<std::string> commands;
    // Passing a filter makes CLI11 list every defined subcommand; without one it lists those that
    // were parsed.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) commands.push_back(sub->get_name());
    const std::string first = argv[1];
    if (first.empty() || first[0] == '-') return "";
    const CLI::App* command = nullptr;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        if (sub->get_name() == first) command = sub;
    if (!command) {
        const std::string near = NearestWord(first, commands);
        return "vrshooter: no command '" + first + "'" + (near.empty() ? "" : "; did you mean '" + near + "'?") +
               " (commands: " + Joined(commands) + ")";
    }
    std::vector<std::string> names;
    for (const CLI::Option* o : command->get_options()) {
        for (const auto& n : o->get_lnames()) names.push_back("--" + n);
    }
    const bool takesScene = command->get_option_no_throw("--scene") != nullptr;
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        if (word.rfind("--", 0) == 0) {
            // Cuts "--fram=3" to "--fram"; without an equals sign the whole word is kept.
            const std::string name = word.substr(0, word.find('='));
            const CLI::Option* o = command->get_option_no_throw(name);
            if (!o) {
                const std::string near = NearestWord(name, names);
                return "'" + name + "' is not an option of " + first + (near.empty() ? "" : "; did you mean '" + near + "'?");
            }
            // Step over the option's value.
            if (o->get_type_size_max() > 0 && word.find('=') == std::string::npos) ++i;
            continue;
        }
        // A bare word draws this advice only if the command has a scene option and no positional
        // argument that could have accepted the word.
        if (word[0] != '-' && takesScene && command->get_options([](const CLI::Option* o) { return o->get_positional(); }).empty())
            return "a scene is named with --scene (or a file with --scene-file): vrshooter " + first + " --scene " + word;
    }
    return "";
}

// Arguments are joined with spaces and not quoted, so one containing a space reads like two.
std::string CommandLineText(int argc, const char* const* argv) {
    std::string out = "vrshooter";
    for (int i = 1; i < argc; ++i) out += std::string(" ") + argv[i];
    return out;
}

}  // namespace vr
