#pragma once
// Bundle archives written by hand for the tests, good or broken on purpose: entries in any order,
// with any name and type, and a manifest that lists what the test says.

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services/Bundle.h"

namespace vr::test {

struct ArchiveEntry {
    std::string path;
    std::string data;
    mode_t type = AE_IFREG;  // AE_IFLNK: `data` is the link's target
};

// A gzip'd tar of `entries` in this order, as bytes.
inline std::string TarGz(const std::vector<ArchiveEntry>& entries) {
    std::string out(1 << 20, '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    archive_write_open_memory(a, out.data(), out.size(), &used);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (e.type == AE_IFLNK) {
            archive_entry_set_symlink(entry, e.data.c_str());
            archive_entry_set_size(entry, 0);
        } else {
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        }
        archive_write_header(a, entry);
        if (e.type == AE_IFREG) archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.resize(used);
    return out;
}

// The manifest listing `files` (path, content) with their true sizes and checksums.
inline std::string Manifest(const std::vector<std::string>& scenes, const std::vector<std::pair<std::string, std::string>>& files) {
    nlohmann::json j;
    j["format"] = 1;
    j["scenes"] = scenes;
    j["files"] = nlohmann::json::array();
    for (const auto& [path, data] : files) j["files"].push_back({{"path", path}, {"size", data.size()}, {"sha256", Sha256Hex(data)}});
    return j.dump();
}

// A well-formed bundle of the scenes `names`, each an empty scene with one named object.
inline std::string SceneBundle(const std::vector<std::string>& names) {
    std::vector<std::string> scenes;
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& n : names) {
        scenes.push_back("scenes/" + n + ".json");
        files.push_back({"scenes/" + n + ".json", R"({"objects": [{"name": ")" + n + R"(Root"}]})"});
    }
    std::vector<ArchiveEntry> entries{{kBundleManifest, Manifest(scenes, files)}};
    for (const auto& [path, data] : files) entries.push_back({path, data});
    return TarGz(entries);
}

inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace vr::test
