// `vrshooter validate`: scenes and templates checked against the registry and the content.

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>

#include "app/Sim.h"
#include "app/Warnings.h"
#include "game/ComponentTable.h"
#include "platform/scene/SceneLoader.h"

namespace vr {

namespace fs = std::filesystem;

namespace {

// One cause, reported once with every place that met it.
struct Finding {
    std::string text;
    std::vector<std::string> places;
};

// Groups equal texts while keeping the order in which they were first met, so the report follows
// the order of checking.
class Findings {
public:
    void Add(const std::string& text, const std::string& place = "") {
        // emplace leaves an existing entry alone, so `it` gives the position of the first finding
        // with this text. Positions are stored because pointers into list_ would break when it
        // grows.
        auto [it, fresh] = index_.emplace(text, list_.size());
        if (fresh) list_.push_back({text, {}});
        if (!place.empty()) {
            auto& places = list_[it->second].places;
            // The same place can meet one cause several times; it is listed and counted once.
            if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
        }
    }
    const std::vector<Finding>& list() const { return list_; }

private:
    std::map<std::string, size_t> index_;
    std::vector<Finding> list_;
};

bool EndsWith(const std::string& s, std::string_view tail) {
    // The size test must come first, as the subtraction would wrap around for a tail longer than
    // the string.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A problem met while reading a file that lies elsewhere (a template, a material, an
// animation controller) is one cause however many places use that file: its text starts with
// that file's path. Everything else is a cause of its own place.
void Collect(Findings& findings, const std::vector<LoadProblem>& problems, const fs::path& assetsDir) {
    const std::string root = assetsDir.string();
    for (const auto& p : problems) {
        const std::string place = p.file + (p.where.empty() ? "" : " " + p.where);
        if (EndsWith(p.where, "/template") && p.message.rfind("template '", 0) == 0 && EndsWith(p.message, "could not be loaded"))
            continue;  // the template's own problems follow, each with this place
        // For these the message alone is the key, so a broken material used by five objects gives
        // one finding with five places. Other problems use their full Text(), and no place is
        // added.
        const bool elsewhere = EndsWith(p.where, "/template") || p.message.rfind(root, 0) == 0 ||
                               p.message.find(".json: ") != std::string::npos;
        if (elsewhere) findings.Add(p.message, place);
        else findings.Add(p.Text());
    }
}

// The content folder `file` lies in (the nearest folder above it with a build list), if any.
std::optional<fs::path> ContentFolderOf(const fs::path& file) {
    // Made absolute first, since a bare "Win.json" has no parent folders to climb. For
    // /a/scenes/Win.json it tries /a/scenes, then /a, then the root.
    for (fs::path dir = fs::absolute(file).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_regular_file(dir / "build.json")) return dir;
        // The parent of the root is the root itself, so the loop would not end without this.
        if (dir == dir.root_path()) break;
    }
    return std::nullopt;
}

}  // namespace

// Returns 0 without problems, 1 with at least one, and 2 when the target is neither a folder nor a
// regular file. Warnings do not change the result.
int RunValidate(const fs::path& target, bool quiet) {
    fs::path assetsDir;
    std::optional<fs::path> single;
    if (target.empty()) {
        assetsDir = DefaultAssetsDir();
    } else if (fs::is_directory(target)) {
        assetsDir = target;
    } else if (fs::is_regular_file(target)) {
        single = target;
        // A lone file still needs content to resolve what it refers to; with no build list above
        // it the default assets folder serves.
        assetsDir = ContentFolderOf(target).value_or(DefaultAssetsDir());
    } else {
        std::cerr << "validate: " << target << " is neither a content folder nor a scene or template file\n";
        return 2;
    }
    RegisterGameComponents(Registry::Global());  // no-op when the program did it already
    EngineOptions eo;
    eo.assetsDir = assetsDir;
    // These options keep a check from writing to the log file, the error stream or stored
    // settings.
    eo.logToStderr = false;
    eo.logToFile = false;
    eo.settingsInMemory = true;
    Engine engine(eo);

    std::vector<LoadProblem> problems;
    std::vector<fs::path> sceneFiles, templateFiles;
    if (single) {
        std::vector<LoadProblem> readProblems;
        const Json j = SceneLoader::ReadJson(*single, readProblems);
        (j.is_object() && j.contains("object") ? templateFiles : sceneFiles).push_back(*single);
    } else {
        std::string why;
        // A failure here is recorded and the check goes on, so the files in the folders are still
        // looked at.
        if (!engine.assets().LoadBuildList(&why)) problems.push_back({(assetsDir / "build.json").string(), "", why});
        for (const auto& name : engine.assets().buildList())
            if (!engine.assets().Resolve("scenes/" + name + ".json"))
                problems.push_back({(assetsDir / "build.json").string(), "", "scene '" + name + "' has no file scenes/" + name + ".json"});
        for (const char* folder : {"scenes", "templates"}) {
            if (!fs::is_directory(assetsDir / folder)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(assetsDir / folder))
                if (entry.is_regular_file() && entry.path().extension() == ".json")
                    (std::string(folder) == "scenes" ? sceneFiles : templateFiles).push_back(entry.path());
        }
        // Directory iteration has no fixed order; sorting makes the output the same from run to
        // run.
        std::sort(sceneFiles.begin(), sceneFiles.end());
        std::sort(templateFiles.begin(), templateFiles.end());
    }

    std::vector<std::string> warnings;
    std::vector<std::unique_ptr<Scene>> scenes;
    std::map<const Scene*, std::string> sceneFileOf;
    for (const auto& file : templateFiles) {
        std::error_code ec;
        const fs::path relative = fs::relative(file, assetsDir, ec);
        // A file outside the content folder has a relative path that starts with "..", such as
        // "../other/Box.json". It cannot be asked for by a content path, so it is loaded directly,
        // into the same template store.
        const bool inContent = !ec && !relative.empty() && *relative.begin() != "..";
        const GameObject* root =
            inContent ? engine.assets().Template(relative.generic_string(), problems)
                      : SceneLoader::LoadTemplateFile(engine, engine.assets().templateStore(), file, file.filename().string(), problems);
        if (root) ComponentWarnings(*root, file.string(), warnings);
    }
    for (const auto& file : sceneFiles) {
        auto scene = std::make_unique<Scene>(engine, file.stem().string(), false);
        if (SceneLoader::LoadSceneFile(engine, *scene, file, problems)) {
            for (const auto& o : scene->objects())
                if (!o->parent()) ComponentWarnings(*o, file.string(), warnings);
            // The key is the scene's address, which stays valid because the unique_ptr moves into
            // `scenes` while the scene itself stays put. Scenes that fail to load are left out and
            // get no configuration warnings.
            sceneFileOf[scene.get()] = file.string();
            scenes.push_back(std::move(scene));
        }
    }

    Findings findings;
    Collect(findings, problems, assetsDir);
    for (const auto& f : findings.list()) {
        std::cout << f.text << "\n";
        if (!f.places.empty()) {
            std::cout << "    used at " << f.places.size() << (f.places.size() == 1 ? " place: " : " places: ");
            for (size_t i = 0; i < f.places.size(); ++i) std::cout << (i ? "; " : "") << f.places[i];
            std::cout << "\n";
        }
    }
    for (const auto& scene : scenes) {
        for (auto& w : ConfigurationWarnings(*scene, sceneFileOf[scene.get()])) warnings.push_back(std::move(w));
    }
    // Copies of one object (two of a template under one name) give one line.
    std::vector<std::string> unique;
    // Keeps the first of equal warnings in its place; sorting first would be quicker but would
    // lose the order by file.
    for (auto& w : warnings)
        if (std::find(unique.begin(), unique.end(), w) == unique.end()) unique.push_back(std::move(w));
    warnings = std::move(unique);
    for (const auto& w : warnings) std::cout << "warning: " << w << "\n";
    // Quiet drops only this summary; problems and warnings are still printed.
    if (!quiet)
        std::cout << "validate: " << templateFiles.size() + sceneFiles.size() << " files checked, " << findings.list().size()
                  << " problems, " << warnings.size() << " warnings\n";
    return findings.list().empty() ? 0 : 1;
}

}  // namespace vr
