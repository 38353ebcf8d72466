#pragma once
// The game's content: the asset folder, folders mounted from loaded bundles, the build list,
// the template store, and caches of typed assets (materials, sounds, animation controllers...).
//
// Asset paths are relative, with '/' separators ("templates/Zombie.json"). They never leave the
// content: absolute paths and ".." are refused, and so is a symbolic link inside the content
// that leads out of it. Folders added as overlays on the command line are searched first (newest
// first), then the asset folder, then the mounted bundle and scene folders, newest first: a
// downloaded bundle adds content but cannot replace the game's own files.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/scene/Registry.h"
#include "platform/scene/SceneLoader.h"

namespace vr {

class Engine;
class Scene;

// How a typed asset T is loaded. Each asset kind specialises it next to its type:
//     template <> struct AssetTraits<Material> {
//         static constexpr const char* kind = "material";
//         static std::shared_ptr<Material> Load(Assets&, const std::filesystem::path& file, std::string& error);
//     };
template <typename T>
struct AssetTraits;

// A designer-set reference to a typed asset by path. Empty when no path is set.
template <typename T>
struct Asset {
    std::string path;
    std::shared_ptr<T> ptr;
    T* get() const { return ptr.get(); }
    T* operator->() const {
        if (!ptr) throw MissingReference("an empty " + std::string(AssetTraits<T>::kind) + " reference was read", true, this);
        return ptr.get();
    }
    explicit operator bool() const { return ptr != nullptr; }
};

// `assetPath` in its one spelling: "." parts and doubled '/' dropped ("templates/./A.json" and
// "templates//A.json" are "templates/A.json"). Nothing, with the reason in `why`, for a path
// that is empty, absolute, holds a backslash, ':' or a control character (a NUL would cut the path
// short in the system's calls), or leaves the content with "..".
std::optional<std::string> NormalAssetPath(std::string_view assetPath, std::string* why = nullptr);

class Assets {
public:
    Assets(Engine& engine, std::filesystem::path root);
    ~Assets();

    const std::filesystem::path& root() const { return root_; }
    // The file behind an asset path, or nothing with the reason in `why`.
    std::optional<std::filesystem::path> Resolve(std::string_view assetPath, std::string* why = nullptr) const;
    // Makes the files under `folder` visible as assets (a loaded bundle's content).
    void Mount(const std::filesystem::path& folder);
    // Makes the files under `folder` visible before the asset folder's own: a designer's folder
    // named on the command line (`sim --assets-extra`), which may stand in for game files.
    void AddOverlay(const std::filesystem::path& folder) { overlays_.push_back(folder); }
    // A mounted folder moved to `to` (its files are found there from now on).
    void Remount(const std::filesystem::path& from, const std::filesystem::path& to);
    const std::vector<std::filesystem::path>& mounts() const { return mounts_; }

    // The build list (assets/build.json): scene names in order; their files are
    // "scenes/<name>.json". Loaded when the engine starts; a broken list is logged and empty.
    const std::vector<std::string>& buildList() const { return buildList_; }
    bool LoadBuildList(std::string* why);

    // The root of the template at `assetPath`, loaded into the store on first use. Null after
    // problems, which are appended to `problems`. A template that failed is remembered as
    // failed (until ClearCaches), and only its first problem is given again. Templates copy
    // templates at most kMaxTemplateDepth deep.
    GameObject* Template(std::string_view assetPath, std::vector<LoadProblem>& problems);
    static constexpr size_t kMaxTemplateDepth = 32;
    Scene& templateStore() { return *store_; }
    // Drops every loaded template and cached asset (after mounting a bundle, say).
    void ClearCaches();

    // A typed asset, loaded once and cached by path. Null with the reason in `error`.
    template <typename T>
    std::shared_ptr<T> Load(std::string_view assetPath, std::string& error);

private:
    Engine& engine_;
    std::filesystem::path root_;
    std::vector<std::filesystem::path> mounts_;
    std::vector<std::filesystem::path> overlays_;
    std::vector<std::string> buildList_;
    std::unique_ptr<Scene> store_;
    struct CachedTemplate {
        GameObject* root = nullptr;  // null: it failed, for the reason below
        LoadProblem failure;
    };
    std::map<std::string, CachedTemplate, std::less<>> templates_;
    std::vector<std::filesystem::path> loadingTemplates_;  // to catch a template that contains itself
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache_;
    std::map<std::pair<std::type_index, std::string>, std::string> failed_;
};

template <typename T>
std::shared_ptr<T> Assets::Load(std::string_view assetPath, std::string& error) {
    const auto normal = NormalAssetPath(assetPath, &error);
    if (!normal) return nullptr;
    auto key = std::make_pair(std::type_index(typeid(T)), *normal);
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<T>(it->second);
    // A broken asset is read once: a scene that names it on every object says why each time.
    if (auto it = failed_.find(key); it != failed_.end()) {
        error = it->second;
        return nullptr;
    }
    auto file = Resolve(*normal, &error);
    if (!file) return nullptr;
    std::shared_ptr<T> loaded = AssetTraits<T>::Load(*this, *file, error);
    if (loaded) cache_[key] = loaded;
    else failed_[key] = error;
    return loaded;
}

template <typename T>
struct FieldCodec<Asset<T>> {
    static std::string TypeName() { return AssetTraits<T>::kind; }
    static void Save(const Asset<T>& a, Json& out) {
        if (a.path.empty()) JsonSetNull(out);
        else JsonSetString(out, a.path);
    }
    static void Load(const Json& j, Asset<T>& a, LoadContext& ctx, const std::string& where) {
        if (JsonIsNull(j)) { a = {}; return; }
        if (!JsonIsString(j)) return ctx.Problem(where, std::string("expected the path of a ") + AssetTraits<T>::kind + ", got " + JsonTypeName(j));
        std::string error;
        std::string path = JsonString(j);
        auto ptr = ctx.assets().template Load<T>(path, error);
        if (!ptr) return ctx.Problem(where, error);
        a.path = std::move(path);
        a.ptr = std::move(ptr);
    }
    static void Copy(const Asset<T>& src, Asset<T>& dst, const Remap&) { dst = src; }
    static RefState Missing(const Asset<T>& a) { return a.ptr ? RefState::Fine : RefState::Empty; }
};

}  // namespace vr
