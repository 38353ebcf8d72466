/*
 * Packs, opens and checks bundles: tar archives, plain or gzip, whose first file is a JSON
 * manifest listing the others with size and SHA-256. An archive goes from OpenBundleArchive
 * through Extract, which makes the folder and removes it again on failure, to Extraction::Run,
 * which checks each entry against the manifest while writing it out. PackBundle goes the other way
 * with the same path and JSON checks, and ReadBundleFolder reopens an unpacked bundle. These
 * functions report failure as an empty result with the reason in `error`. The archive and checksum
 * libraries are bound at first use, so LibrariesReady comes before any call through their tables.
 */
#include "platform/services/Bundle.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/services/SharedLibrary.h"

namespace vr {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// ManifestText writes this number and ParseManifest accepts no other, so changing it shuts out
// bundles packed before the change.
constexpr int kManifestFormat = 1;
// A manifest lists paths and checksums only; anything larger is not one of ours.
constexpr la_int64_t kMaxManifestBytes = 4 << 20;
// Deeper JSON than this is refused before it can exhaust the stack of a recursive walk.
constexpr int kMaxJsonDepth = 200;
// Counted in bytes, not characters: a UTF-8 name with accents reaches the limit sooner.
constexpr size_t kMaxPathBytes = 1024;

// --- The archive and checksum libraries ------------------------------------------------------

// Opened with the first bundle that is opened, packed or checksummed (see SharedLibrary.h).
#define VR_ARCHIVE_CALLS(X) \
    X(archive_read_new)\
    X(archive_read_free)\
    X(archive_error_string)\
    X(archive_read_data)\
    X(archive_read_next_header)\
    X(archive_entry_pathname)\
    X(archive_entry_filetype)\
    X(archive_read_support_filter_gzip)\
    X(archive_read_support_filter_none)\
    X(archive_read_support_format_tar)\
    X(archive_write_new)\
    X(archive_write_free)\
    X(archive_entry_new)\
    X(archive_entry_free)\
    X(archive_entry_set_pathname)\
    X(archive_entry_set_size)\
    X(archive_entry_set_filetype)\
    X(archive_entry_set_perm)\
    X(archive_entry_set_mtime)\
    X(archive_write_header)\
    X(archive_write_data)\
    X(archive_read_open_filename)\
    X(archive_read_open_memory)\
    X(archive_write_add_filter_gzip)\
    X(archive_write_set_filter_option)\
    X(archive_write_set_format_pax_restricted)\
    X(archive_write_open_filename)\
    X(archive_write_close)
#define VR_CRYPTO_CALLS(X) \
    X(EVP_MD_CTX_new)\
    X(EVP_MD_CTX_free)\
    X(EVP_DigestInit_ex)\
    X(EVP_sha256)\
    X(EVP_DigestUpdate)\
    X(EVP_DigestFinal_ex)
// Each list above is expanded twice, once into null function pointers and once into the calls that
// fill them, so a library function used below must stand in its list. decltype takes the signature
// from the library's header without needing the function at link time.
#define VR_DECLARE_CALL(name) decltype(&::name) name = nullptr;
#define VR_BIND_CALL(name) library.Bind(name, #name);

// The members carry the library's own names, so a call through the table reads like the direct
// call.
struct ArchiveCalls {
    VR_ARCHIVE_CALLS(VR_DECLARE_CALL)
    std::string error;  // why the library cannot be used; empty when it can
    void BindAll(SharedLibrary& library) { VR_ARCHIVE_CALLS(VR_BIND_CALL) }
};

struct CryptoCalls {
    VR_CRYPTO_CALLS(VR_DECLARE_CALL)
    std::string error;
    void BindAll(SharedLibrary& library) { VR_CRYPTO_CALLS(VR_BIND_CALL) }
};

// The calls of `Calls` from the library `soname`, opened and bound by the first caller.
template <typename Calls>
const Calls& Opened(const char* soname) {
    // One instance exists for each Calls type, and C++ initialises it once even if several threads
    // arrive together. The library object is static as well, because the bound pointers are used
    // for the rest of the run.
    static const Calls loaded = [soname] {
        static SharedLibrary library(soname);
        Calls calls;
        calls.BindAll(library);
        calls.error = library.error();
        return calls;
    }();
    return loaded;
}

const ArchiveCalls& Archive() { return Opened<ArchiveCalls>(VR_ARCHIVE_LIBRARY); }
const CryptoCalls& Crypto() { return Opened<CryptoCalls>(VR_CRYPTO_LIBRARY); }

// Whether bundles can be opened and packed; the reason in `error` when not.
bool LibrariesReady(std::string& error) {
    // The archive library's error wins when both fail. Callers ask this before making an
    // ArchiveReader or ArchiveWriter, whose member initialisers already call through the table.
    if (!Archive().error.empty()) error = Archive().error;
    else if (!Crypto().error.empty()) error = Crypto().error;
    else return true;
    return false;
}

// --- Checksums -------------------------------------------------------------------------------

class Sha256 {
public:
    // A broken installation (no checksum library) is refused here rather than read as a mismatch.
    Sha256() : crypto_(Crypto()) {
        // Thrown before the context exists; a destructor does not run after its constructor threw,
        // so EVP_MD_CTX_free is not called through an unbound pointer.
        if (!crypto_.error.empty()) throw std::runtime_error(crypto_.error);
        ctx_ = crypto_.EVP_MD_CTX_new();
        crypto_.EVP_DigestInit_ex(ctx_, crypto_.EVP_sha256(), nullptr);
    }
    ~Sha256() { crypto_.EVP_MD_CTX_free(ctx_); }
    // A copy would free the same context a second time.
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void Add(const void* data, size_t size) { crypto_.EVP_DigestUpdate(ctx_, data, size); }
    // Ends the digest, so it is called once, after the last Add. Each byte becomes two digits (10
    // gives "0a"), and the 32 bytes of SHA-256 give 64.
    std::string Hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        crypto_.EVP_DigestFinal_ex(ctx_, digest, &length);
        std::string hex;
        hex.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
        return hex;
    }

private:
    const CryptoCalls& crypto_;
    EVP_MD_CTX* ctx_ = nullptr;
};

// --- Content checks --------------------------------------------------------------------------

// Parses `text`, refusing nesting deeper than kMaxJsonDepth. Null with the reason on failure.
std::optional<Json> ParseJson(const std::string& text, std::string& why) {
    try {
        // The parser calls this as it goes, so a text nested too deeply is given up midway; the
        // throw lands in the catch below and becomes the reason. Returning true keeps the value
        // just parsed.
        return Json::parse(text, [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxJsonDepth) throw std::runtime_error(fmt::format("nested deeper than {} levels", kMaxJsonDepth));
            return true;
        });
    } catch (const std::exception& e) {
        why = std::string("not valid JSON: ") + e.what();
        return std::nullopt;
    }
}

// Every component type that a scene or template file names: "components": [{"type": T}] adds a
// component of type T, "overrides": [{"component": T}] changes one. Each must be registered.
bool CheckComponentTypes(const Json& root, const std::string& file, const BundleRules& rules, std::string& error) {
    // Points into the tree under `root`, which outlives the walk, and carries the path to the node
    // for the error message.
    struct Place { const Json* node; std::string where; };
    std::vector<Place> stack{{&root, ""}};
    auto refuse = [&](const std::string& where, const std::string& type) {
        error = fmt::format("{}: {}: component type '{}' is not one of the game's", file, where, type);
        return false;
    };
    // Without an isComponentType rule no type is known, so a file that names one is refused.
    auto known = [&](const std::string& type) { return rules.isComponentType && rules.isComponentType(type); };
    // An explicit stack replaces recursion. The last node pushed is visited first, so with several
    // unknown types the one reported need not be the first in the file.
    while (!stack.empty()) {
        // Moved out before anything is pushed, since a push may reallocate the stack.
        Place place = std::move(stack.back());
        stack.pop_back();
        const Json& node = *place.node;
        if (node.is_object()) {
            for (const auto& [listKey, typeKey] : {std::pair{"components", "type"}, std::pair{"overrides", "component"}}) {
                auto list = node.find(listKey);
                if (list == node.end() || !list->is_array()) continue;
                for (size_t i = 0; i < list->size(); ++i) {
                    const Json& entry = (*list)[i];
                    // Entries that are not objects, or that name no type, are passed over; this
                    // check judges only the types that are named.
                    if (!entry.is_object()) continue;
                    auto type = entry.find(typeKey);
                    if (type == entry.end()) continue;
                    // For the first component of the third object in a list "objects" this gives
                    // "/objects/2/components/0/type".
                    const std::string where = fmt::format("{}/{}/{}/{}", place.where, listKey, i, typeKey);
                    // A type that is not text is shown as JSON, so a number 5 appears as '5' in
                    // the message.
                    if (!type->is_string()) return refuse(where, type->dump());
                    if (!known(type->get<std::string>())) return refuse(where, type->get<std::string>());
                }
            }
            // The lists just checked are pushed as well, so that components nested inside their
            // entries are found too.
            for (auto it = node.begin(); it != node.end(); ++it) stack.push_back({&*it, place.where + "/" + it.key()});
        } else if (node.is_array()) {
            for (size_t i = 0; i < node.size(); ++i) stack.push_back({&node[i], place.where + "/" + std::to_string(i)});
        }
    }
    return true;
}

bool CheckJsonFile(const std::string& text, const std::string& file, const BundleRules& rules, std::string& error) {
    std::string why;
    auto json = ParseJson(text, why);
    if (!json) {
        error = file + ": " + why;
        return false;
    }
    return CheckComponentTypes(*json, file, rules, error);
}

// The size must exceed 5, so ".json" with no name before it does not count. The comparison is
// case-sensitive.
bool IsJsonPath(std::string_view path) { return path.size() > 5 && path.substr(path.size() - 5) == ".json"; }

// --- The manifest ----------------------------------------------------------------------------

struct Manifest {
    std::vector<std::string> scenes;
    std::vector<BundleFile> files;
    // An index stays right while `files` grows and reallocates during parsing, and when the
    // manifest is moved; a pointer into a growing vector would not.
    std::map<std::string, size_t, std::less<>> byPath;  // index into files
};

std::optional<Manifest> ParseManifest(const std::string& text, std::string& error) {
    // Puts the manifest's name before the reason and returns the empty result, so each check below
    // can end in one statement.
    auto fail = [&](std::string why) -> std::optional<Manifest> {
        error = std::string(kBundleManifest) + ": " + why;
        return std::nullopt;
    };
    std::string why;
    auto json = ParseJson(text, why);
    if (!json) return fail(why);
    if (!json->is_object()) return fail("expected an object");
    if (!json->contains("format") || (*json)["format"] != kManifestFormat)
        return fail(fmt::format("expected \"format\": {}", kManifestFormat));
    if (!json->contains("files") || !(*json)["files"].is_array()) return fail("expected \"files\": [...]");
    if (!json->contains("scenes") || !(*json)["scenes"].is_array()) return fail("expected \"scenes\": [...]");
    Manifest m;
    const Json& files = (*json)["files"];
    for (size_t i = 0; i < files.size(); ++i) {
        const Json& f = files[i];
        const std::string where = "/files/" + std::to_string(i);
        // contains() comes before each [], because a const Json must not be indexed with a missing
        // key. is_number_unsigned turns away -1 and 1.5 before the conversion to uint64_t.
        if (!f.is_object() || !f.contains("path") || !f["path"].is_string() || !f.contains("size") ||
            !f["size"].is_number_unsigned() || !f.contains("sha256") || !f["sha256"].is_string())
            return fail(where + ": expected {\"path\": text, \"size\": bytes, \"sha256\": hex}");
        BundleFile file{f["path"].get<std::string>(), f["size"].get<uint64_t>(), f["sha256"].get<std::string>()};
        // The path is judged before it is stored, so WriteFile and ReadBundleFolder can join it to
        // a folder without another check.
        if (!IsBundlePath(file.path, why)) return fail(where + ": " + why);
        if (file.path == kBundleManifest) return fail(where + ": the manifest cannot list itself");
        if (m.byPath.count(file.path)) return fail(where + ": '" + file.path + "' is listed twice");
        const std::string& h = file.sha256;
        // Upper-case digits are refused because WriteFile compares this text directly with
        // Sha256::Hex, which writes lower case.
        if (h.size() != 64 || !std::all_of(h.begin(), h.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
            return fail(where + ": sha256 must be 64 lower-case hex digits");
        // The index is taken before the push, so the first file gets 0.
        m.byPath[file.path] = m.files.size();
        m.files.push_back(std::move(file));
    }
    std::set<std::string> names;
    const Json& scenes = (*json)["scenes"];
    for (size_t i = 0; i < scenes.size(); ++i) {
        const std::string where = "/scenes/" + std::to_string(i);
        if (!scenes[i].is_string()) return fail(where + ": expected the path of a scene file");
        const std::string path = scenes[i].get<std::string>();
        // A scene must be a listed file, which puts it under the same size and checksum checks as
        // the rest.
        if (!m.byPath.count(path)) return fail(where + ": scene '" + path + "' is not among the files");
        if (!IsJsonPath(path)) return fail(where + ": scene '" + path + "' is not a .json file");
        // Names leave out the folder, so "scenes/a.json" and "extra/a.json" would both be "a" and
        // could not be told apart by name.
        if (!names.insert(Bundle::SceneName(path)).second)
            return fail(where + ": a second scene named '" + Bundle::SceneName(path) + "'");
        m.scenes.push_back(path);
    }
    return m;
}

// Serves both PackBundle and Run, so a packed manifest and the one left in the unpacked folder
// have the same form. Json keeps object keys sorted, which makes equal lists give equal text.
std::string ManifestText(const std::vector<std::string>& scenes, const std::vector<BundleFile>& files) {
    Json j;
    j["format"] = kManifestFormat;
    j["scenes"] = scenes;
    Json list = Json::array();
    for (const auto& f : files) list.push_back({{"path", f.path}, {"size", f.size}, {"sha256", f.sha256}});
    j["files"] = std::move(list);
    return j.dump(1) + "\n";
}

// --- Reading archives ------------------------------------------------------------------------

// libarchive's message about `a`, else `otherwise`.
std::string ArchiveWhy(archive* a, const char* otherwise) {
    const char* s = Archive().archive_error_string(a);
    return s ? s : otherwise;
}

struct ArchiveReader {
    archive* a = Archive().archive_read_new();
    // Frees the archive on every way out of the functions that open one, early returns included.
    ~ArchiveReader() { Archive().archive_read_free(a); }
    std::string Why() const { return ArchiveWhy(a, "unreadable archive"); }
};

// A file being written under the folder: created fresh (never through an existing name or link).
struct OutFile {
    int fd = -1;
    ~OutFile() { if (fd >= 0) ::close(fd); }
};

struct Extraction {
    const fs::path& folder;
    const BundleRules& rules;
    std::string& error;

    // Returns false so that the bool methods can end with it; Run, which returns an optional,
    // calls it and then returns nullopt itself.
    bool Fail(std::string why) {
        error = std::move(why);
        return false;
    }

    // Reads the current entry's data whole (the manifest, small by its limit).
    bool ReadAll(archive* a, la_int64_t limit, std::string& out, const std::string& name) {
        char buffer[16384];
        for (;;) {
            const la_ssize_t n = Archive().archive_read_data(a, buffer, sizeof buffer);
            if (n < 0) return Fail(name + ": " + ArchiveWhy(a, "cannot be read"));
            if (n == 0) return true;
            // Counts the bytes actually unpacked, before they are appended, so `out` does not grow
            // past the limit whatever size the entry's header claims.
            if (static_cast<la_int64_t>(out.size()) + n > limit) return Fail(name + ": larger than its limit");
            out.append(buffer, static_cast<size_t>(n));
        }
    }

    // Writes the current entry to folder/path, checking it against its manifest line as it goes.
    // .json files are kept in memory as well, for the content check.
    bool WriteFile(archive* a, const BundleFile& listed, std::string* keepText) {
        // The path has passed IsBundlePath in ParseManifest. That matters here: joining an
        // absolute path would replace `folder` altogether.
        const fs::path target = folder / fs::path(listed.path);
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return Fail(listed.path + ": cannot make its folder: " + ec.message());
        OutFile out;
        // O_EXCL turns an existing name into an error instead of an overwrite, for instance when
        // "A.txt" and "a.txt" meet on a file system that ignores case.
        out.fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (out.fd < 0) return Fail(listed.path + ": cannot be written: " + std::strerror(errno));
        Sha256 sha;
        uint64_t written = 0;
        char buffer[65536];
        for (;;) {
            const la_ssize_t n = Archive().archive_read_data(a, buffer, sizeof buffer);
            if (n < 0) return Fail(listed.path + ": " + ArchiveWhy(a, "cannot be read"));
            if (n == 0) break;
            written += static_cast<uint64_t>(n);
            // Checked before the piece is written, so no more than the listed size reaches the
            // disk: with 70000 listed, a total of 70000 passes and 70001 ends the extraction.
            if (written > listed.size) return Fail(listed.path + ": longer than the manifest says");
            sha.Add(buffer, static_cast<size_t>(n));
            if (keepText) keepText->append(buffer, static_cast<size_t>(n));
            // write() may take fewer bytes than it is given, so the loop goes on from where it
            // stopped.
            for (la_ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.fd, buffer + done, static_cast<size_t>(n - done));
                if (w < 0) return Fail(listed.path + ": cannot be written: " + std::strerror(errno));
                done += w;
            }
        }
        if (written != listed.size) return Fail(listed.path + ": shorter than the manifest says");
        // A failure here leaves the file in place; Extract removes the whole folder once Run
        // returns empty.
        if (sha.Hex() != listed.sha256) return Fail(listed.path + ": its checksum does not match the manifest");
        return true;
    }

    // Walks the archive once, in its own order. The manifest has to come first, because each later
    // entry is judged by its line there before any of its data is written.
    std::optional<Bundle> Run(archive* a) {
        std::optional<Manifest> manifest;
        std::set<std::string, std::less<>> seen;
        archive_entry* entry = nullptr;
        for (;;) {
            const int r = Archive().archive_read_next_header(a, &entry);
            if (r == ARCHIVE_EOF) break;
            // This also refuses an entry that libarchive reads with a mere warning, since
            // ARCHIVE_WARN is not ARCHIVE_OK.
            if (r != ARCHIVE_OK) {
                Fail(std::string("not a readable bundle: ") + ArchiveWhy(a, "broken archive"));
                return std::nullopt;
            }
            const char* rawName = Archive().archive_entry_pathname(entry);
            std::string name = rawName ? rawName : "";
            const mode_t type = Archive().archive_entry_filetype(entry);
            std::string why;
            // Folders are written as their files need them; a trailing '/' marks one in tar.
            if (type == AE_IFDIR) {
                while (!name.empty() && name.back() == '/') name.pop_back();
                // "scenes/" is judged as "scenes" by now; IsBundlePath would refuse the empty part
                // after the slash.
                if (!IsBundlePath(name, why)) { Fail("entry '" + name + "': " + why); return std::nullopt; }
                continue;
            }
            if (!IsBundlePath(name, why)) { Fail("entry '" + name + "': " + why); return std::nullopt; }
            // Symbolic links and devices end here, and the file type of the manifest entry is
            // checked too.
            if (type != AE_IFREG) { Fail("entry '" + name + "': bundles hold only files and folders"); return std::nullopt; }
            if (!manifest) {
                if (name != kBundleManifest) { Fail(std::string("the first entry must be ") + kBundleManifest + ", not '" + name + "'"); return std::nullopt; }
                std::string text;
                if (!ReadAll(a, kMaxManifestBytes, text, name)) return std::nullopt;
                manifest = ParseManifest(text, error);
                if (!manifest) return std::nullopt;
                continue;
            }
            auto listed = manifest->byPath.find(name);
            if (listed == manifest->byPath.end()) { Fail("entry '" + name + "' is not listed in the manifest"); return std::nullopt; }
            // `seen` has a second use after the loop, where it shows which listed files never
            // came.
            if (!seen.insert(name).second) { Fail("entry '" + name + "' appears twice"); return std::nullopt; }
            std::string text;
            const bool isJson = IsJsonPath(name);
            if (!WriteFile(a, manifest->files[listed->second], isJson ? &text : nullptr)) return std::nullopt;
            // The text is complete only once WriteFile has read the entry to its end, so the
            // content check follows the write.
            if (isJson && !CheckJsonFile(text, name, rules, error)) return std::nullopt;
        }
        if (!manifest) { Fail(std::string("no ") + kBundleManifest + ": not a bundle"); return std::nullopt; }
        for (const auto& f : manifest->files)
            if (!seen.count(f.path)) { Fail("'" + f.path + "' is listed in the manifest but missing"); return std::nullopt; }
        // The manifest goes into the folder too, so that the cache can open the bundle again.
        std::ofstream(folder / kBundleManifest, std::ios::binary) << ManifestText(manifest->scenes, manifest->files);
        Bundle bundle;
        bundle.folder = folder;
        // Moved only now, since ManifestText above still reads both lists.
        bundle.scenes = std::move(manifest->scenes);
        bundle.files = std::move(manifest->files);
        return bundle;
    }
};

std::optional<Bundle> Extract(ArchiveReader& reader, int opened, const fs::path& folder, const BundleRules& rules,
                              std::string& error) {
    // Both ways of opening hand their result code in here, so a failed open is reported in one
    // place and leaves no folder behind.
    if (opened != ARCHIVE_OK) {
        error = "not a readable bundle: " + reader.Why();
        return std::nullopt;
    }
    std::error_code ec;
    // create_directory returns false without an error code when the folder exists. Refusing that
    // case means the cleanup below only ever deletes a folder made by this call.
    if (!fs::create_directory(folder, ec)) {
        error = "cannot make the folder " + folder.string() + (ec ? ": " + ec.message() : ": it exists");
        return std::nullopt;
    }
    Extraction extraction{folder, rules, error};
    std::optional<Bundle> bundle = extraction.Run(reader.a);
    // Takes away half-written files. The result in `ec` is ignored so that `error` keeps the
    // reason Run gave.
    if (!bundle) fs::remove_all(folder, ec);
    return bundle;
}

void SupportBundleFormats(archive* a) {
    // tar only, plain or gzip: the form `pack` writes. Nothing else is parsed.
    const ArchiveCalls& ar = Archive();
    ar.archive_read_support_filter_gzip(a);
    ar.archive_read_support_filter_none(a);
    ar.archive_read_support_format_tar(a);
}

// --- Writing archives ------------------------------------------------------------------------

struct ArchiveWriter {
    archive* a = Archive().archive_write_new();
    ~ArchiveWriter() { Archive().archive_write_free(a); }
    std::string Why() const { return ArchiveWhy(a, "cannot be written"); }
};

bool AddEntry(ArchiveWriter& w, const std::string& path, const std::string& data, std::string& error) {
    const ArchiveCalls& ar = Archive();
    // The deleter is the bound function pointer, so the entry is freed on success and failure
    // alike.
    std::unique_ptr<archive_entry, decltype(ar.archive_entry_free)> entry(ar.archive_entry_new(), ar.archive_entry_free);
    ar.archive_entry_set_pathname(entry.get(), path.c_str());
    // Needed before the header is written, because tar stores the size ahead of the data.
    ar.archive_entry_set_size(entry.get(), static_cast<la_int64_t>(data.size()));
    ar.archive_entry_set_filetype(entry.get(), AE_IFREG);
    ar.archive_entry_set_perm(entry.get(), 0644);
    // No times or owners: the same folder packs into the same bytes.
    ar.archive_entry_set_mtime(entry.get(), 0, 0);
    // The data is written only if the header went through. For an empty file, 0 bytes written
    // equals its size and counts as success.
    if (ar.archive_write_header(w.a, entry.get()) != ARCHIVE_OK ||
        ar.archive_write_data(w.a, data.data(), data.size()) != static_cast<la_ssize_t>(data.size())) {
        error = path + ": " + w.Why();
        return false;
    }
    return true;
}

std::optional<std::string> ReadFile(const fs::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream buffer;
    // An empty file inserts nothing and sets the stream's fail bit, but str() still returns the
    // empty text that is wanted.
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace

// Drops the folder and the last extension: "scenes/Level1.json" gives "Level1", and
// "scenes/a.b.json" gives "a.b".
std::string Bundle::SceneName(std::string_view scenePath) { return fs::path(scenePath).stem().string(); }

// Throws when the checksum library is not available; PackBundle rules that out with LibrariesReady
// first.
std::string Sha256Hex(std::string_view bytes) {
    Sha256 sha;
    sha.Add(bytes.data(), bytes.size());
    return sha.Hex();
}

// One rule for manifest lines, archive entries and files being packed, so a path accepted at
// packing is accepted at opening too.
bool IsBundlePath(std::string_view path, std::string& why) {
    if (path.empty()) { why = "empty path"; return false; }
    if (path.size() > kMaxPathBytes) { why = "path too long"; return false; }
    if (path.front() == '/') { why = "absolute path"; return false; }
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f || c == '\\') { why = "control character or backslash in the path"; return false; }
    // The manifest holds paths as JSON text, which must be valid UTF-8 (a file name on disk need not be).
    try {
        (void)Json(std::string(path)).dump();
    } catch (const Json::type_error&) {
        why = "the path is not UTF-8 text";
        return false;
    }
    // Cuts the path at each '/'. The loop also runs with start equal to the size, so "a/" yields
    // an empty last part and is refused like "a//b". Whole parts are compared, so "a..b" passes.
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty()) { why = "empty part in the path"; return false; }
        if (part == "..") { why = "\"..\" in the path would leave the bundle"; return false; }
        if (part == ".") { why = "\".\" in the path"; return false; }
        start = end + 1;
    }
    return true;
}

std::optional<Bundle> OpenBundleArchive(const fs::path& archive, const fs::path& folder, const BundleRules& rules,
                                        std::string& error) {
    if (!LibrariesReady(error)) return std::nullopt;
    ArchiveReader reader;
    SupportBundleFormats(reader.a);
    // The result code is not judged here; Extract does that with the reader's own message.
    const int opened = Archive().archive_read_open_filename(reader.a, archive.c_str(), 65536);
    return Extract(reader, opened, folder, rules, error);
}

std::optional<Bundle> OpenBundleArchive(std::span<const unsigned char> archive, const fs::path& folder,
                                        const BundleRules& rules, std::string& error) {
    if (!LibrariesReady(error)) return std::nullopt;
    ArchiveReader reader;
    SupportBundleFormats(reader.a);
    // libarchive reads the caller's bytes in place, so they must stay unchanged until this
    // returns.
    const int opened = Archive().archive_read_open_memory(reader.a, archive.data(), archive.size());
    return Extract(reader, opened, folder, rules, error);
}

// Needs neither library: it compares each file's kind and size with the manifest, while checksums
// are compared when an archive is unpacked.
std::optional<Bundle> ReadBundleFolder(const fs::path& folder, std::string& error) {
    auto text = ReadFile(folder / kBundleManifest, error);
    if (!text) return std::nullopt;
    auto manifest = ParseManifest(*text, error);
    if (!manifest) return std::nullopt;
    for (const auto& f : manifest->files) {
        std::error_code ec;
        const fs::path file = folder / fs::path(f.path);
        // symlink_status does not follow links, so a link standing where a file was unpacked
        // counts as changed. The size is asked only of a regular file.
        if (!fs::is_regular_file(fs::symlink_status(file, ec)) || fs::file_size(file, ec) != f.size) {
            error = f.path + ": missing or changed in " + folder.string();
            return std::nullopt;
        }
    }
    Bundle bundle;
    bundle.folder = folder;
    bundle.scenes = std::move(manifest->scenes);
    bundle.files = std::move(manifest->files);
    return bundle;
}

// Returns the scene paths in their final order. Every file is held in memory until the end,
// because the manifest goes first and needs all sizes and checksums.
std::optional<std::vector<std::string>> PackBundle(const fs::path& folder, const fs::path& out,
                                                   const std::vector<std::string>& scenes, const BundleRules& rules,
                                                   std::string& error) {
    if (!LibrariesReady(error)) return std::nullopt;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = folder.string() + " is not a folder";
        return std::nullopt;
    }
    // Every file, by relative path (sorted, so the same folder gives the same bundle).
    std::vector<std::string> paths;
    // The error-code forms do not throw; a failure ends the loop and is reported after it.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Folders get no entry of their own, so an empty folder is not carried over.
        if (it->is_directory()) continue;
        const std::string rel = fs::relative(it->path(), folder).generic_string();
        if (!it->is_regular_file()) {
            error = rel + ": not a regular file";
            return std::nullopt;
        }
        // This file only steers the packing and stays out of the bundle. Only the one at the top
        // is meant: "data/build.json" is packed like any other.
        if (rel == "build.json") continue;
        std::string why;
        if (!IsBundlePath(rel, why)) {
            error = rel + ": " + why;
            return std::nullopt;
        }
        if (rel == kBundleManifest) {
            error = rel + ": the name is kept for the bundle's own manifest";
            return std::nullopt;
        }
        paths.push_back(rel);
    }
    if (ec) {
        error = folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    std::sort(paths.begin(), paths.end());
    auto isSceneFile = [](const std::string& p) {
        // Only files directly in "scenes/" (7 characters) count: "scenes/a.json" does,
        // "scenes/old/a.json" does not, as another '/' follows.
        return p.rfind("scenes/", 0) == 0 && p.find('/', 7) == std::string::npos && IsJsonPath(p);
    };

    // The scenes, in order.
    std::vector<std::string> order;
    auto addScene = [&](const std::string& name, const std::string& from) {
        const std::string path = "scenes/" + name + ".json";
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
            error = from + ": scene '" + name + "' has no file " + path;
            return false;
        }
        // A scene named twice keeps its first place and is no error.
        if (std::find(order.begin(), order.end(), path) == order.end()) order.push_back(path);
        return true;
    };
    if (!scenes.empty()) {
        for (const auto& name : scenes)
            if (!addScene(name, "pack")) return std::nullopt;
        // With scenes given by the caller, the other scene files are left out of the bundle, and
        // so are neither read nor checked below.
        std::erase_if(paths, [&](const std::string& p) {
            return isSceneFile(p) && std::find(order.begin(), order.end(), p) == order.end();
        });
    } else {
        // Without a given list, build.json sets the order and the remaining scenes follow sorted
        // by path: if it lists only Menu and there are Boss and Menu, the order is Menu, Boss.
        if (fs::is_regular_file(folder / "build.json")) {
            auto text = ReadFile(folder / "build.json", error);
            if (!text) return std::nullopt;
            std::string why;
            auto list = ParseJson(*text, why);
            if (!list || !list->is_object() || !list->contains("scenes") || !(*list)["scenes"].is_array()) {
                // `why` is empty when the text parsed but has the wrong shape.
                error = (folder / "build.json").string() + ": " + (why.empty() ? "expected {\"scenes\": [\"Name\", ...]}" : why);
                return std::nullopt;
            }
            for (const auto& name : (*list)["scenes"]) {
                if (!name.is_string()) {
                    error = (folder / "build.json").string() + ": expected scene names";
                    return std::nullopt;
                }
                if (!addScene(name.get<std::string>(), (folder / "build.json").string())) return std::nullopt;
            }
        }
        for (const auto& p : paths)
            if (isSceneFile(p) && std::find(order.begin(), order.end(), p) == order.end()) order.push_back(p);
    }

    // Read and check every file, then write the archive: the manifest first.
    std::vector<BundleFile> files;
    // Runs parallel to `files`: contents[i] is the data of files[i].
    std::vector<std::string> contents;
    // The names "a" and "old/a" lead to different files that are both called "a"; ParseManifest
    // would refuse such a bundle, so it is stopped before packing.
    std::set<std::string> names;
    for (const auto& scene : order)
        if (!names.insert(Bundle::SceneName(scene)).second) {
            error = "two scenes named '" + Bundle::SceneName(scene) + "'";
            return std::nullopt;
        }
    for (const auto& p : paths) {
        auto data = ReadFile(folder / p, error);
        if (!data) return std::nullopt;
        if (IsJsonPath(p) && !CheckJsonFile(*data, p, rules, error)) return std::nullopt;
        // Size and checksum come from the bytes in memory, the same ones AddEntry writes, so a
        // file changed on disk meanwhile cannot disagree with its manifest line.
        files.push_back({p, data->size(), Sha256Hex(*data)});
        contents.push_back(std::move(*data));
    }

    // Written next to `out` and renamed at the end, so that `out` does not hold a half-written
    // bundle if packing fails.
    const fs::path partial = out.string() + ".part";
    {
        ArchiveWriter w;
        const ArchiveCalls& ar = Archive();
        ar.archive_write_add_filter_gzip(w.a);
        // A null value switches the option off; a time in the gzip header would make each packing
        // differ.
        ar.archive_write_set_filter_option(w.a, "gzip", "timestamp", nullptr);
        ar.archive_write_set_format_pax_restricted(w.a);
        if (ar.archive_write_open_filename(w.a, partial.c_str()) != ARCHIVE_OK) {
            error = partial.string() + ": " + w.Why();
            return std::nullopt;
        }
        bool ok = AddEntry(w, kBundleManifest, ManifestText(order, files), error);
        for (size_t i = 0; ok && i < files.size(); ++i) ok = AddEntry(w, files[i].path, contents[i], error);
        // Closing writes out what is still buffered and can fail, on a full disk for instance, so
        // success is known only after it.
        if (ok && ar.archive_write_close(w.a) != ARCHIVE_OK) {
            error = partial.string() + ": " + w.Why();
            ok = false;
        }
        if (!ok) {
            fs::remove(partial, ec);
            return std::nullopt;
        }
    }
    // The writer has been freed at the end of the block above, so the file is complete. An
    // existing `out` is replaced.
    fs::rename(partial, out, ec);
    if (ec) {
        // The message is built first, because the remove below overwrites `ec`.
        error = out.string() + ": " + ec.message();
        fs::remove(partial, ec);
        return std::nullopt;
    }
    return order;
}

}  // namespace vr
