#pragma once
// Reads scene and template files (format: docs/scene-format.md) into scene objects. Every
// problem is collected with the file, the JSON pointer of the place and the reason, so one run
// reports all of them; a file with any problem loads nothing.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vr {

class Engine;
class GameObject;
class Scene;

struct LoadProblem {
    std::string file;
    std::string where;  // JSON pointer, "" for the whole file
    std::string message;
    // "file: /objects/3/components/0/fields/hp: expected a number, got a string"
    std::string Text() const;
};

// Joins problems into one message, one per line.
std::string ProblemsText(const std::vector<LoadProblem>& problems);

class SceneLoader {
public:
    // Fills `scene` (not running yet) from the scene file `file`. Returns false with problems.
    static bool LoadSceneFile(Engine& engine, Scene& scene, const std::filesystem::path& file,
                              std::vector<LoadProblem>& problems);
    // Reads the template file `file` into `store`; returns its root, or null with problems.
    static GameObject* LoadTemplateFile(Engine& engine, Scene& store, const std::filesystem::path& file,
                                        const std::string& assetPath, std::vector<LoadProblem>& problems);
    // Every JSON file of the content (scenes, templates, materials, animators, the build list)
    // is held to these: larger files, and lists and objects nested deeper, are refused.
    static constexpr size_t kMaxJsonBytes = 32u << 20;
    static constexpr int kMaxJsonDepth = 128;
    // One scene (and the template store) holds at most this many objects and components,
    // template copies included: a file of a few hundred bytes that copies a template copying
    // two others, 24 times over, would otherwise make millions.
    static constexpr size_t kMaxObjects = 100000;
    static constexpr size_t kMaxComponents = 400000;
    // Objects with components standing at exactly one spot of a scene (see CheckStacking).
    static constexpr size_t kMaxObjectsAtOneSpot = 1000;
    // A load lists at most this many problems (and says that more follow).
    static constexpr size_t kMaxProblems = 1000;

    // Parses a JSON file; null with a problem naming the line and column when it does not parse,
    // is too large or too deep, or holds a number too big for a double.
    static nlohmann::json ReadJson(const std::filesystem::path& file, std::vector<LoadProblem>& problems);
    // The same for JSON text from elsewhere (a sim script line); `fileName` names it in problems.
    static nlohmann::json ParseJson(std::string_view text, const std::string& fileName, std::vector<LoadProblem>& problems);
};

}  // namespace vr
