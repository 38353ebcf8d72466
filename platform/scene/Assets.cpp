#include "platform/scene/Assets.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"

namespace vr {

namespace fs = std::filesystem;

Assets::Assets(Engine& engine, fs::path root)
    : engine_(engine), root_(std::move(root)), store_(std::make_unique<Scene>(engine, "templates", false)) {}

Assets::~Assets() = default;

std::optional<fs::path> Assets::Resolve(std::string_view assetPath, std::string* why) const {
    auto fail = [&](std::string reason) -> std::optional<fs::path> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (assetPath.empty()) return fail("empty asset path");
    if (assetPath.front() == '/' || assetPath.find('\\') != std::string_view::npos ||
        assetPath.find(':') != std::string_view::npos)
        return fail("asset path '" + std::string(assetPath) + "' must be relative, with '/' between folders");
    const fs::path rel(assetPath);
    for (const auto& part : rel)
        if (part == "..") return fail("asset path '" + std::string(assetPath) + "' leaves the content folder");
    for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
        if (const fs::path candidate = *it / rel; fs::is_regular_file(candidate)) return candidate;
    if (const fs::path installed = root_ / rel; fs::is_regular_file(installed)) return installed;
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
        const fs::path candidate = *it / rel;
        if (fs::is_regular_file(candidate)) return candidate;
    }
    return fail("no asset '" + std::string(assetPath) + "' in " + root_.string());
}

void Assets::Mount(const fs::path& folder) { mounts_.push_back(folder); }

void Assets::Remount(const fs::path& from, const fs::path& to) {
    for (auto& mount : mounts_)
        if (mount == from) mount = to;
}

bool Assets::LoadBuildList(std::string* why) {
    buildList_.clear();
    std::vector<LoadProblem> problems;
    const fs::path file = root_ / "build.json";
    if (!fs::exists(file)) {
        if (why) *why = "no build list at " + file.string();
        return false;
    }
    Json j = SceneLoader::ReadJson(file, problems);
    if (problems.empty() && (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()))
        problems.push_back({file.string(), "", "expected {\"scenes\": [\"Name\", ...]}"});
    if (problems.empty()) {
        for (size_t i = 0; i < j["scenes"].size(); ++i) {
            const Json& s = j["scenes"][i];
            if (!s.is_string()) {
                problems.push_back({file.string(), "/scenes/" + std::to_string(i), "expected a scene name"});
                continue;
            }
            buildList_.push_back(s.get<std::string>());
        }
    }
    if (!problems.empty()) {
        buildList_.clear();
        if (why) *why = ProblemsText(problems);
        return false;
    }
    return true;
}

GameObject* Assets::Template(std::string_view assetPath, std::vector<LoadProblem>& problems) {
    if (auto it = templates_.find(assetPath); it != templates_.end()) return it->second;
    std::string why;
    auto file = Resolve(assetPath, &why);
    if (!file) {
        problems.push_back({std::string(assetPath), "", why});
        return nullptr;
    }
    for (const auto& loading : loadingTemplates_)
        if (loading == assetPath) {
            problems.push_back({file->string(), "", "the template contains itself"});
            return nullptr;
        }
    loadingTemplates_.emplace_back(assetPath);
    GameObject* root = SceneLoader::LoadTemplateFile(engine_, *store_, *file, std::string(assetPath), problems);
    loadingTemplates_.pop_back();
    if (root) templates_[std::string(assetPath)] = root;
    return root;
}

void Assets::ClearCaches() {
    templates_.clear();
    cache_.clear();
    store_ = std::make_unique<Scene>(engine_, "templates", false);
}

}  // namespace vr
