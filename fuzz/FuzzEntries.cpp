#include "fuzz/FuzzEntries.h"

#include <DetourAlloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/Autoplay.h"
#include "app/Sim.h"
#include "app/SimScript.h"
#include "game/ComponentTable.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorController.h"
#include "platform/audio/AudioClip.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshFile.h"
#include "platform/render/Font.h"
#include "platform/render/Material.h"
#include "platform/render/Model.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Texture.h"
#include "platform/scene/Engine.h"
#include "platform/services/Bundle.h"
#include "platform/ui/UiText.h"
#include "progress/AchievementManager.h"
#include "progress/AchievementView.h"

namespace vr::fuzz {

namespace {

namespace fs = std::filesystem;

std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

void WriteFile(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One engine for the whole process, on the game's own content, with each input's files in a
// folder mounted over it (so an input can replace a shipped template or add its own).
struct World {
    fs::path scratch;
    fs::path mount;
    std::unique_ptr<Engine> engine;

    World() {
        scratch = fs::temp_directory_path() / ("vrshooter-fuzz-" + std::to_string(getpid()));
        fs::remove_all(scratch);
        mount = scratch / "mount";
        fs::create_directories(mount);
        RegisterGameComponents(Registry::Global());
        EngineOptions o = QuietEngineOptions(VR_SOURCE_ASSETS);
        o.dataDir = scratch / "data";
        engine = std::make_unique<Engine>(o);
        engine->assets().Mount(mount);
    }
    ~World() {
        engine.reset();
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }

    // Clears what the last input left: its files, the caches, the settings, the log. Its scene
    // runs no more frames and goes when the next scene loads (as after a bundle is mounted).
    void Reset() {
        engine->inputHandlers.clear();
        engine->assets().ClearCaches();
        engine->settings().DeleteAll();
        engine->log.ClearCaptured();
        std::error_code ec;
        fs::remove_all(mount, ec);
        fs::create_directories(mount, ec);
    }

    // A scene given as JSON text, loaded at once.
    bool Load(std::string_view json, const char* name) {
        const fs::path file = scratch / (std::string(name) + ".json");
        WriteFile(file, json);
        return engine->LoadSceneFileNow(file, name);
    }

    void Run(int frames, float dt = 1.0f / 60) {
        for (int i = 0; i < frames; ++i) engine->Frame(dt);
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// --- Guard pages for Detour ----------------------------------------------------------------
// Detour is a system library built without the address sanitizer, so its reads and writes past
// the end of a tile would go unseen. The block that holds the tile read from the input (the one
// allocation of exactly its size) ends at an unmapped page instead; Detour's other allocations,
// sized by Detour itself, come from malloc (a mapping each would make the target crawl).

struct GuardedBlocks {
    std::mutex mutex;
    std::map<void*, std::pair<void*, size_t>> mappings;  // block -> its mapping
    size_t tileSize = 0;                                 // the size to guard, 0 for none
};

// Never destroyed: Detour frees its blocks when the world goes, after the statics made later.
GuardedBlocks& Blocks() {
    static auto* blocks = new GuardedBlocks;
    return *blocks;
}

void* GuardedAlloc(size_t size, dtAllocHint) {
    if (size != Blocks().tileSize) return std::malloc(size);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t rounded = (size + 15) & ~size_t(15);  // Detour's structures want their alignment
    const size_t length = (rounded + page - 1) / page * page + page;
    void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return nullptr;
    char* guard = static_cast<char*>(mapping) + length - page;
    mprotect(guard, page, PROT_NONE);
    void* block = guard - rounded;
    std::lock_guard lock(Blocks().mutex);
    Blocks().mappings[block] = {mapping, length};
    return block;
}

void GuardedFree(void* block) {
    if (!block) return;
    std::lock_guard lock(Blocks().mutex);
    auto it = Blocks().mappings.find(block);
    if (it == Blocks().mappings.end()) return std::free(block);
    munmap(it->second.first, it->second.second);
    Blocks().mappings.erase(it);
}

// --- The entries -----------------------------------------------------------------------------

int RunScene(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    w.Reset();
    const std::string_view input = Text(data, size);
    constexpr std::string_view kSeparator = "\n=== ";
    size_t next = input.find(kSeparator);
    const std::string_view scene = input.substr(0, next);
    for (int files = 0; next != std::string_view::npos && files < 64; ++files) {
        const size_t pathStart = next + kSeparator.size();
        const size_t lineEnd = std::min(input.find('\n', pathStart), input.size());
        const std::string_view path = input.substr(pathStart, lineEnd - pathStart);
        next = input.find(kSeparator, lineEnd);
        const size_t contentStart = std::min(lineEnd + 1, input.size());
        const std::string_view content = input.substr(contentStart, std::min(next, input.size()) - contentStart);
        if (auto normal = NormalAssetPath(path)) WriteFile(w.mount / *normal, content);
    }
    const fs::path file = w.mount / "scenes" / "Fuzz.json";
    WriteFile(file, scene);
    if (!w.engine->LoadSceneFileNow(file, "Fuzz")) return 0;
    w.engine->inputHandlers.push_back(MakeAutoplay());
    w.Run(3);
    w.Run(1, 0.5f);
    DumpState(*w.engine, {}, 4, SimOptions{}).dump(1, ' ', false, Json::error_handler_t::replace);
    return 0;
}

int RunSimScript(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    w.Reset();
    SimScript script;
    std::string error;
    if (!script.Parse(std::string(Text(data, size)), "fuzz.txt", error)) return 0;
    if (!w.Load(R"({"objects": [
        {"template": "templates/Player.json", "name": "Player"},
        {"template": "templates/Crate.json", "name": "Crate", "position": [0, 0, 4]},
        {"name": "Ground", "position": [0, -0.5, 0], "scale": [20, 1, 20], "components": [{"type": "BoxCollider"}]}]})",
                "ScriptBase"))
        return 0;
    script.Attach(*w.engine);
    w.Run(20, 0.1f);
    return 0;
}

// The input as the content file `assetPath`, read as an asset of type T (null when refused).
template <typename T>
std::shared_ptr<T> InputAsAsset(World& w, const char* assetPath, const uint8_t* data, size_t size) {
    w.Reset();
    WriteFile(w.mount / assetPath, Text(data, size));
    std::string error;
    return w.engine->assets().Load<T>(assetPath, error);
}

int RunAnimator(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    auto controller = InputAsAsset<AnimatorController>(w, "animators/Fuzz.json", data, size);
    if (!controller) return 0;
    if (!w.Load(R"({"objects": [{"name": "Body", "components": [{"type": "Animator", "fields": {"controller": "animators/Fuzz.json"}}],
        "children": [{"name": "Legs"}, {"name": "Arm", "children": [{"name": "Hand"}]}]}]})",
                "AnimatorBase"))
        return 0;
    auto* animator = w.engine->scene().Find("Body")->GetComponent<Animator>();
    for (const auto& p : controller->parameters) {
        animator->SetBool(p.name, true);
        animator->SetInteger(p.name, p.defaultValue + 1);
    }
    for (float speed : {1.0f, 3e38f, -3e38f}) {
        animator->speed = speed;
        for (const auto& state : controller->states) {
            animator->Play(state.name);
            for (float dt : {1.0f / 60, 0.5f, 1e30f, 1.0f / 60}) animator->Advance(dt);
        }
    }
    w.Run(2);
    return 0;
}

int RunMaterial(const uint8_t* data, size_t size) {
    auto material = InputAsAsset<Material>(TheWorld(), "materials/Fuzz.json", data, size);
    if (material)
        for (const auto& f : material->floats()) material->GetFloat(f.name);
    return 0;
}

// Writes the input to a file of its own and hands the file to `read`.
template <typename Read>
int ThroughFile(const uint8_t* data, size_t size, const char* name, Read read) {
    const fs::path file = TheWorld().scratch / name;
    WriteFile(file, Text(data, size));
    std::string error;
    read(file, error);
    return 0;
}

int RunPicture(const uint8_t* data, size_t size) {
    return ThroughFile(data, size, "picture", [](const fs::path& file, std::string& error) { Texture::FromFile(file, error); });
}

int RunFont(const uint8_t* data, size_t size) {
    return ThroughFile(data, size, "font", [](const fs::path& file, std::string& error) {
        auto font = Font::FromFile(file, error);
        if (!font) return;
        const std::string_view sample = "HP: 150\n\xd0\x97\xd0\xb0\xd0\xb4\xd0\xb0\xd0\xbd\xd0\xb8\xd0\xb5 3D?\xe2\x80\xa6\xc3\xa9";
        font->Measure(sample, 1.2f);
        Font::GlyphBitmap glyph;
        for (size_t i = 0; i < sample.size();) font->DrawGlyph(NextCodepoint(sample, i), 40, glyph);
        font->AscentPixels(40);
        font->LineHeightPixels(40);
    });
}

int RunModel(const uint8_t* data, size_t size) {
    return ThroughFile(data, size, "model.gltf", [](const fs::path& file, std::string& error) { Model::FromFile(file, error); });
}

int RunWav(const uint8_t* data, size_t size) {
    return ThroughFile(data, size, "sound.wav", [](const fs::path& file, std::string& error) { AudioClip::FromWavFile(file, error); });
}

int RunNavMesh(const uint8_t* data, size_t size) {
    static const bool guarded = [] {
        dtAllocSetCustom(GuardedAlloc, GuardedFree);
        return true;
    }();
    (void)guarded;
    World& w = TheWorld();
    w.Reset();
    // The scene stays from one input to the next (making a scene costs more than the rest): the
    // new mesh replaces the old one under the walker, as when a level rebuilds its mesh.
    if (w.engine->activeSceneName() != "NavBase" &&
        !w.Load(R"({"settings": {"navigation": {"build": false}}, "objects": [
        {"name": "Walker", "components": [{"type": "NavMeshAgent"}]}]})",
                "NavBase"))
        return 0;
    w.engine->scene().Find("Walker")->SetPosition(Vec3(0));
    const fs::path file = w.scratch / "mesh.bin";
    if (IsWholeMeshFile(data, size)) {
        WriteFile(file, Text(data, size));
        Blocks().tileSize = size > kNavMeshFileHeaderBytes ? size - kNavMeshFileHeaderBytes : 0;
    } else {
        std::string error;
        if (!WriteNavMeshFile(file, data, static_cast<int>(size), 0, error)) return 0;
        Blocks().tileSize = size;
    }
    NavMesh* mesh = NavMesh::Of(w.engine->scene());
    if (!mesh || !mesh->LoadBaked(file)) return 0;
    std::vector<Vec3> corners;
    const std::array<Vec3, 5> points = {Vec3(0, 0, 0), Vec3(10, 0, 10), Vec3(-30, 1, 20), Vec3(35, 0, -35), Vec3(0, 50, 0)};
    for (const Vec3& a : points) {
        Vec3 on;
        mesh->SamplePosition(a, 100, on);
        for (const Vec3& b : points) mesh->CalculatePath(a, b, corners);
    }
    auto* agent = w.engine->scene().Find("Walker")->GetComponent<NavMeshAgent>();
    agent->SetDestination(points[1]);
    w.Run(5, 0.1f);
    return 0;
}

int RunBuildList(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    w.Reset();
    const fs::path root = w.scratch / "buildlist";
    WriteFile(root / "build.json", Text(data, size));
    Assets assets(*w.engine, root);
    std::string why;
    if (assets.LoadBuildList(&why))
        for (const auto& name : assets.buildList()) assets.Resolve("scenes/" + name + ".json");
    return 0;
}

// The input is a bundle archive (plain tar or gzip), opened into a folder of its own; an opened
// bundle is read back as the download cache reads its copy. An input that starts with "=== " is
// instead a content folder in the scene entry's form ("=== <path>" before each file), packed and
// then opened: the fuzzer cannot make checksums, and this way the content checks behind them run.
int RunBundle(const uint8_t* data, size_t size) {
    World& w = TheWorld();  // registers the game's types first
    static const BundleRules rules = RegisteredComponentTypes();
    const fs::path folder = w.scratch / "bundle";
    const fs::path content = w.scratch / "bundle-content";
    const fs::path packed = w.scratch / "packed.bundle";
    std::error_code ec;
    fs::remove_all(folder, ec);
    std::string error;
    const std::string_view input = Text(data, size);
    if (input.starts_with("=== ")) {
        fs::remove_all(content, ec);
        fs::create_directories(content, ec);
        constexpr std::string_view kSeparator = "=== ";
        for (size_t next = 0, files = 0; next != std::string_view::npos && files < 64; ++files) {
            const size_t pathStart = next + kSeparator.size();
            const size_t lineEnd = std::min(input.find('\n', pathStart), input.size());
            const std::string_view path = input.substr(pathStart, lineEnd - pathStart);
            next = input.find("\n=== ", lineEnd);
            const size_t contentStart = std::min(lineEnd + 1, input.size());
            const std::string_view bytes = input.substr(contentStart, std::min(next, input.size()) - contentStart);
            if (next != std::string_view::npos) ++next;
            std::string why;
            if (IsBundlePath(path, why)) WriteFile(content / fs::path(path), bytes);
        }
        if (!PackBundle(content, packed, {}, rules, error)) return 0;
        if (OpenBundleArchive(packed, folder, rules, error)) ReadBundleFolder(folder, error);
        return 0;
    }
    if (OpenBundleArchive(std::span(data, size), folder, rules, error)) ReadBundleFolder(folder, error);
    return 0;
}

// The input is the stored settings the achievement components read, one per line: "NeedScene",
// "Difficulty" (as text), then "Achievement" to the end (newlines and all); a key whose line is
// missing (or, for the last, empty) is not stored. The recorder and the view start on them.
int RunAchievement(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    w.Reset();
    std::string_view input = Text(data, size);
    Settings& settings = w.engine->settings();
    auto line = [&](const char* key, auto store) {
        const size_t end = input.find('\n');
        if (end == std::string_view::npos) return false;
        store(key, std::string(input.substr(0, end)));
        input.remove_prefix(end + 1);
        return true;
    };
    const auto setString = [&](const char* key, const std::string& v) { settings.SetString(key, v); };
    const auto setFloat = [&](const char* key, const std::string& v) { settings.SetFloat(key, std::strtof(v.c_str(), nullptr)); };
    if (line("NeedScene", setString) && line("Difficulty", setFloat) && !input.empty())
        settings.SetString("Achievement", std::string(input));
    // The scene stays from one input to the next (making a scene costs more than the rest); the
    // recorder, the view and its labels are made fresh for each input, so that each starts again.
    if (w.engine->activeSceneName() != "AchievementBase" &&
        !w.Load(R"({"objects": [{"name": "Banner", "active": false}]})", "AchievementBase"))
        return 0;
    Scene& scene = w.engine->scene();
    GameObject* holder = scene.CreateObject("Achievements");
    auto* recorder = holder->AddComponent<AchievementManager>();
    SceneEventBinding showBanner;
    showBanner.target = scene.FindIncludingInactive("Banner");
    showBanner.isActivation = true;
    recorder->newAchievement.bindings.push_back(showBanner);
    auto* view = holder->AddComponent<AchievementView>();
    GameObject* label = scene.CreateObject("M1", holder);
    label->AddComponent<TextMesh>()->text = "Mission 1";
    view->arrTextAchievement.emplace_back(label);
    label = scene.CreateObject("M2", holder);
    label->AddComponent<UiText>()->text = "Mission 2";
    view->arrTextAchievement.emplace_back(label);
    w.Run(1);
    scene.Destroy(holder);
    scene.FindIncludingInactive("Banner")->SetActive(false);
    w.Run(1);
    return 0;
}

constexpr Entry kEntries[] = {
    {"scene", RunScene},       {"simscript", RunSimScript}, {"animator", RunAnimator},
    {"material", RunMaterial}, {"picture", RunPicture},     {"font", RunFont},
    {"wav", RunWav},           {"navmesh", RunNavMesh},     {"buildlist", RunBuildList},
    {"model", RunModel},       {"bundle", RunBundle},       {"achievement", RunAchievement},
};

}  // namespace

bool IsWholeMeshFile(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, "VRNM", 4) == 0; }

std::span<const Entry> Entries() { return kEntries; }

const Entry* FindEntry(std::string_view name) {
    for (const Entry& e : kEntries)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace vr::fuzz
