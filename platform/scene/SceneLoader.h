#pragma once
// Reads scene and template files (format: docs/scene-format.md) into scene objects. Every
// problem is collected with the file, the JSON pointer of the place and the reason, so one run
// reports all of them; a file with any problem loads nothing.

#include <filesystem>
#include <memory>
#include <string>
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
    // Parses a JSON file; null with a problem naming the line and column when it does not parse.
    static nlohmann::json ReadJson(const std::filesystem::path& file, std::vector<LoadProblem>& problems);
};

}  // namespace vr
