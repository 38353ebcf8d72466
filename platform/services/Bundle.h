#pragma once
// Scene bundles: a packed set of scenes and the files they use (templates, materials, sounds...),
// delivered as one archive and opened into a folder of the download cache. Format: docs/bundles.md.
//
// A bundle file is a tar archive (gzip-compressed) whose first entry is the manifest
// "bundle-manifest.json": the scenes in the bundle's order and every other file with its size and
// SHA-256. Opening one checks everything before a byte of it is trusted:
//   - entry names are relative paths with '/' between folders, never absolute, never "..", "." or
//     empty parts, never a backslash, always UTF-8: nothing is written outside the folder being filled;
//   - only files and folders: links, devices and the like are refused;
//   - every file is listed in the manifest with its exact size and checksum, and every listed
//     file is there; a file is never longer than its listed size, so a bundle fills no more disk
//     than its manifest says;
//   - every component type named in its scene and template files is one the game registered:
//     a bundle is data, never code.
// Any failure names the entry and the reason, and the folder is removed again.
//
// Opening costs one pass over the archive (decompression, checksums, one JSON parse per .json file).
// Nothing here touches the engine; the download cache calls it on its worker thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

// The manifest's name inside an archive and inside an opened bundle's folder.
inline constexpr const char* kBundleManifest = "bundle-manifest.json";

struct BundleFile {
    std::string path;     // relative, '/' between folders: "templates/Zombie.json"
    uint64_t size = 0;    // bytes
    std::string sha256;   // lower-case hex
};

// An opened bundle.
struct Bundle {
    std::filesystem::path folder;     // where its files are
    std::vector<std::string> scenes;  // scene files in the bundle's order: "scenes/UiMenu.json"
    std::vector<BundleFile> files;    // every file but the manifest, scenes included

    // A scene's name: its file name without folders and extension ("scenes/UiMenu.json": "UiMenu").
    static std::string SceneName(std::string_view scenePath);
};

// What a bundle's content may name. Called from the download cache's worker thread: it must not
// touch the engine (the engine hands in a copy of the registry's type names).
struct BundleRules {
    std::function<bool(std::string_view type)> isComponentType;  // empty: every type is refused
};

// Opens the bundle archive `archive` into `folder`, which must not exist yet (its parent must).
// The opened bundle, or nothing with the reason in `error` (and no `folder` left behind).
std::optional<Bundle> OpenBundleArchive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                        const BundleRules& rules, std::string& error);
// The same for an archive held in memory (tests and fuzzing).
std::optional<Bundle> OpenBundleArchive(std::span<const unsigned char> archive, const std::filesystem::path& folder,
                                        const BundleRules& rules, std::string& error);

// A bundle opened earlier (the download cache's own copy): reads its manifest again and checks that
// its files are there with their sizes. Checksums are not computed again.
std::optional<Bundle> ReadBundleFolder(const std::filesystem::path& folder, std::string& error);

// Packs the content folder `folder` into the bundle file `out` (written whole, then renamed into
// place). Every file under `folder` goes in but a "build.json" at its top. The scenes are
// `scenes` (names, each with its file scenes/<name>.json) in that order, and then no other scene
// file goes in; with `scenes` empty, every scenes/*.json goes in, in the order of the folder's
// build.json first, then by name. Checks the scene and template files as opening does. Returns
// the scene paths packed, or nothing with the reason in `error`.
std::optional<std::vector<std::string>> PackBundle(const std::filesystem::path& folder, const std::filesystem::path& out,
                                                   const std::vector<std::string>& scenes, const BundleRules& rules,
                                                   std::string& error);

// Whether `path` may name a file inside a bundle; the reason in `why` when not.
bool IsBundlePath(std::string_view path, std::string& why);

// SHA-256 of `bytes` as lower-case hex. Throws std::runtime_error when the checksum library
// cannot be loaded (a broken installation).
std::string Sha256Hex(std::string_view bytes);

}  // namespace vr
