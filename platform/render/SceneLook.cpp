/*
 * Turns the "render" part of a scene's settings into a SceneLook. Read starts from the defaults
 * and walks down the nested objects with one LookReader per level, each overwriting just the
 * values that are present and valid. Some defaults derive from values read earlier, so the order
 * of the reads matters.
 */
#include "platform/render/SceneLook.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace vr {

namespace {

// Reads the keys of one settings object, logging each wrong value once with its path.
class LookReader {
public:
    // Keeps references to the scene and the JSON object, so a reader must not outlive either.
    LookReader(const Scene& scene, const nlohmann::json& object, std::string path)
        : scene_(scene), object_(object), path_(std::move(path)) {}

    bool Has(const char* key) const { return object_.contains(key); }

    // Leaves `out` as it was when the key is absent or wrong, so the caller sets the fallback
    // beforehand.
    void Colour(const char* key, Color& out) const {
        auto it = object_.find(key);
        if (it == object_.end()) return;
        const bool ok = it->is_array() && (it->size() == 3 || it->size() == 4) &&
                        std::all_of(it->begin(), it->end(), [](const nlohmann::json& v) {
                            return v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 1;
                        });
        if (!ok) return Complain(key, "a colour [r, g, b] with each part from 0 to 1", *it);
        // A fourth part is accepted, and must also lie from 0 to 1, but it is dropped: alpha
        // becomes 1.
        out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), 1};
    }

    void Number(const char* key, float& out, float min, float max) const {
        auto it = object_.find(key);
        if (it == object_.end()) return;
        // Both limits are allowed values.
        if (!it->is_number() || it->get<double>() < min || it->get<double>() > max)
            return Complain(key, fmt::format("a number from {} to {}", min, max), *it);
        out = it->get<float>();
    }

    // The object under `key`, or null (logged when it is there but not an object).
    const nlohmann::json* Object(const char* key) const {
        auto it = object_.find(key);
        if (it == object_.end()) return nullptr;
        if (!it->is_object()) {
            Complain(key, "an object", *it);
            return nullptr;
        }
        return &*it;
    }
    // Paths grow level by level, so a bad "start" is logged as settings/render/fog/start.
    LookReader Child(const nlohmann::json& object, const char* key) const { return {scene_, object, path_ + "/" + key}; }

private:
    void Complain(const char* key, const std::string& expected, const nlohmann::json& got) const {
        std::string text = got.dump();
        // Caps the quoted value at 60 bytes, 57 plus the dots, so that a large array or object
        // does not flood the log.
        if (text.size() > 60) text = text.substr(0, 57) + "...";
        scene_.engine().log.Write(fmt::format("Scene '{}': {}/{} must be {}, got {}; the default is used", scene_.name(),
                                              path_, key, expected, text));
    }
    const Scene& scene_;
    const nlohmann::json& object_;
    std::string path_;
};

}  // namespace

SceneLook SceneLook::Read(const Scene& scene) {
    SceneLook look;
    if (!scene.settings().is_object()) return look;
    const LookReader settings(scene, scene.settings(), "settings");
    const nlohmann::json* render = settings.Object("render");
    if (!render) return look;
    const LookReader r = settings.Child(*render, "render");
    if (const nlohmann::json* sky = r.Object("sky")) {
        const LookReader s = r.Child(*sky, "sky");
        // The presence of the object turns the sky on; an empty one gives the default gradient.
        look.sky = true;
        s.Colour("top", look.skyTop);
        s.Colour("horizon", look.skyHorizon);
        s.Colour("bottom", look.skyBottom);
        s.Number("sunGlow", look.sunGlow, 0, 4);
    }
    // Has to follow the sky block and precede the fog block: fog without a valid colour of its own
    // then blends into the horizon just read.
    look.fogColor = look.skyHorizon;
    if (const nlohmann::json* fog = r.Object("fog")) {
        const LookReader f = r.Child(*fog, "fog");
        look.fog = true;
        f.Colour("color", look.fogColor);
        f.Number("start", look.fogStart, 0, 100000);
        f.Number("end", look.fogEnd, 0.01f, 100000);
        // Each number can be in range and the pair still be wrong. A start of 200 with no end
        // meets the default end of 150, so the end becomes 201.
        if (look.fogEnd <= look.fogStart) {
            scene.engine().log.Write(fmt::format("Scene '{}': settings/render/fog/end ({}) must lie beyond its start ({}); "
                                                 "the fog ends 1 m beyond its start",
                                                 scene.name(), look.fogEnd, look.fogStart));
            look.fogEnd = look.fogStart + 1;
        }
    }
    if (const nlohmann::json* ambient = r.Object("ambient")) {
        const LookReader a = r.Child(*ambient, "ambient");
        a.Colour("sky", look.ambientSky);
        // A lone "sky" lights faces from above and below alike. A lone "ground" leaves the sky
        // part at its default.
        look.ambientGround = look.ambientSky;
        a.Colour("ground", look.ambientGround);
    }
    return look;
}

}  // namespace vr
