/*
 * Finds the file behind an asset path and keeps what was loaded from it. A path is first brought
 * to its normal spelling, which is then joined to the folders searched and used as the key of the
 * template cache. Templates are loaded into store_, a scene of their own, and handed out as plain
 * pointers that stay good only as long as that store. While one loads, loadingTemplates_ holds its
 * file, so that a nested request can detect a cycle or too deep a chain.
 */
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

// Defined here, where Scene is a complete type, as the unique_ptr to it requires.
Assets::~Assets() = default;

std::optional<std::string> NormalAssetPath(std::string_view assetPath, std::string* why) {
    auto fail = [&](const std::string& reason) -> std::optional<std::string> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const std::string shown = JsonExcerpt(Json(std::string(assetPath)));
    if (assetPath.empty()) return fail("empty asset path");
    if (assetPath.front() == '/' || assetPath.find('\\') != std::string_view::npos ||
        assetPath.find(':') != std::string_view::npos)
        return fail("asset path " + shown + " must be relative, with '/' between folders");
    // Read as unsigned, so that the bytes of UTF-8 letters (0x80 and up) do not turn negative and
    // pass for control characters.
    for (unsigned char c : assetPath)
        if (c < 0x20 || c == 0x7f) return fail("asset path " + shown + " holds a control character");
    std::string normal;
    size_t start = 0;
    // The `<=` allows one last, empty part after a closing '/'. "a//./b/" gives the parts "a", "",
    // ".", "b" and "", which join to "a/b".
    while (start <= assetPath.size()) {
        size_t end = assetPath.find('/', start);
        if (end == std::string_view::npos) end = assetPath.size();
        const std::string_view part = assetPath.substr(start, end - start);
        // Refused wherever it stands, even in "a/../b", which would end up inside the content
        // again.
        if (part == "..") return fail("asset path " + shown + " leaves the content folder");
        if (!part.empty() && part != ".") {
            if (!normal.empty()) normal += '/';
            normal += part;
        }
        start = end + 1;
    }
    if (normal.empty()) return fail("asset path " + shown + " names no file");
    return normal;
}

namespace {

// True when `file` (followed through its links) lies inside `folder` (also followed).
bool Inside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path real = fs::canonical(file, ec);
    if (ec) return false;
    const fs::path base = fs::canonical(folder, ec);
    if (ec) return false;
    // Compared folder by folder, not as text: "/data/content2/x" starts with the letters of
    // "/data/content" but is not inside it.
    auto f = real.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++f)
        if (f == real.end() || *f != *b) return false;
    return true;
}

}  // namespace

std::optional<fs::path> Assets::Resolve(std::string_view assetPath, std::string* why) const {
    auto fail = [&](std::string reason) -> std::optional<fs::path> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    const auto normal = NormalAssetPath(assetPath, why);
    if (!normal) return std::nullopt;
    const fs::path rel(*normal);
    auto found = [&](const fs::path& folder) -> std::optional<fs::path> {
        const fs::path candidate = folder / rel;
        std::error_code ec;
        // With the error code, a file that cannot be examined counts as not found here instead of
        // throwing.
        if (!fs::is_regular_file(candidate, ec)) return std::nullopt;
        return candidate;
    };
    // A designer's own folders, named on the command line: their links are the designer's choice.
    for (auto it = overlays_.rbegin(); it != overlays_.rend(); ++it)
        if (auto file = found(*it)) return file;
    // An outward link in the asset folder ends the search with an error; the mounts are not tried
    // in its place.
    if (auto file = found(root_)) {
        if (!Inside(*file, root_)) return fail("asset '" + *normal + "' is a link that leads out of " + root_.string());
        return file;
    }
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) {
        if (auto file = found(*it)) {
            // A link inside a bundle must not reach the player's other files.
            if (!Inside(*file, *it)) return fail("asset '" + *normal + "' is a link that leads out of " + it->string());
            return file;
        }
    }
    return fail("no asset '" + *normal + "' in " + root_.string());
}

void Assets::Mount(const fs::path& folder) { mounts_.push_back(folder); }

void Assets::Remount(const fs::path& from, const fs::path& to) {
    // The folder is replaced where it stands in the list, so its rank in the search order stays
    // the same. Only an equal path matches.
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
    // `j` is looked into only when reading it gave no problem; the checks then run from outer to
    // inner, so indexing "scenes" is reached only on an object that has it.
    if (problems.empty() && (!j.is_object() || !j.contains("scenes") || !j["scenes"].is_array()))
        problems.push_back({file.string(), "", "expected {\"scenes\": [\"Name\", ...]}"});
    if (problems.empty()) {
        for (size_t i = 0; i < j["scenes"].size(); ++i) {
            const Json& s = j["scenes"][i];
            // Goes on after a bad entry so that all of them are reported, yet one is enough to
            // drop the whole list: ["A", 3, "B"] reports "/scenes/1" and leaves no scenes.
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
    std::string why;
    const auto key = NormalAssetPath(assetPath, &why);
    if (!key) {
        problems.push_back({std::string(assetPath), "", why});
        return nullptr;
    }
    if (auto it = templates_.find(*key); it != templates_.end()) {
        // A template that failed once is not read again: a file that names a broken template
        // many times (or a chain that does) costs one reading, and says why once more.
        if (!it->second.root) problems.push_back(it->second.failure);
        return it->second.root;
    }
    auto file = Resolve(*key, &why);
    // A path without a file is not remembered as failed, so a later call searches again and can
    // find it in a folder mounted since.
    if (!file) {
        problems.push_back({*key, "", why});
        return nullptr;
    }
    // The same file may be named by several paths (links): compare the files themselves.
    std::error_code ec;
    fs::path real = fs::canonical(*file, ec);
    if (ec) real = *file;
    for (const auto& loading : loadingTemplates_)
        if (loading == real) {
            problems.push_back({file->string(), "", "the template contains itself"});
            return nullptr;
        }
    // With 32 templates in progress the next nested one is refused. Like the cycle above, this
    // depends on the chain that led here and not on the file alone, so it is not cached under this
    // key.
    if (loadingTemplates_.size() >= kMaxTemplateDepth) {
        problems.push_back({file->string(), "", "templates nested more than " + std::to_string(kMaxTemplateDepth) +
                                                    " deep (a template copies a template that copies one...)"});
        return nullptr;
    }
    loadingTemplates_.push_back(real);
    // The caller's list may already hold problems of other files. With 2 in it before the load,
    // this template's first one is problems[2].
    const size_t before = problems.size();
    GameObject* root = SceneLoader::LoadTemplateFile(engine_, *store_, *file, *key, problems);
    loadingTemplates_.pop_back();
    // The entry is made only after the load. Were it there earlier, a template that copies itself
    // would find a null root with an empty failure above and never reach the check for cycles.
    CachedTemplate& cached = templates_[*key];
    cached.root = root;
    // The first problem again for each later use, word for word, so that a list of problems
    // can show it once with every place that uses the template.
    if (!root) cached.failure = problems.size() > before ? problems[before] : LoadProblem{file->string(), "", "could not be loaded"};
    return root;
}

void Assets::ClearCaches() {
    // The cached roots point into the store, so they go before it is replaced. Pointers that
    // Template returned earlier must not be used after this call.
    templates_.clear();
    cache_.clear();
    failed_.clear();
    store_ = std::make_unique<Scene>(engine_, "templates", false);
}

}  // namespace vr
