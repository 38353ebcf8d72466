#pragma once
// Help for a mistyped command line: the nearest command or option to a word that is none, and
// the form a scene name takes.

#include <string>
#include <string_view>
#include <vector>

namespace CLI { class App; }

namespace vr {

// The candidate nearest to `word` by edit distance, when it is near enough to be a slip of the
// keyboard (at most a third of its letters wrong); "" otherwise.
std::string NearestWord(std::string_view word, const std::vector<std::string>& candidates);

// One line of advice after `app` refused the command line, or "" when there is none to give:
//   vrshooter smi           -> did you mean 'sim'? (commands: sim, play, ...)
//   vrshooter sim --fram 3  -> '--fram': did you mean '--frames'?
//   vrshooter sim Arena     -> a scene is named with --scene: vrshooter sim --scene Arena
std::string HintForArguments(const CLI::App& app, int argc, const char* const* argv);

// The command line as one line of text, for the log file's header.
std::string CommandLineText(int argc, const char* const* argv);

}  // namespace vr
