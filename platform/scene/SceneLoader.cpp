#include "platform/scene/SceneLoader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

namespace fs = std::filesystem;

std::string LoadProblem::Text() const {
    if (where.empty()) return file + ": " + message;
    return file + ": " + where + ": " + message;
}

std::string ProblemsText(const std::vector<LoadProblem>& problems) {
    std::string out;
    for (const auto& p : problems) {
        if (!out.empty()) out += '\n';
        out += p.Text();
    }
    return out;
}

Json SceneLoader::ReadJson(const fs::path& file, std::vector<LoadProblem>& problems) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problems.push_back({file.string(), "", "cannot be read"});
        return Json();
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // Turn the byte offset into a line and column a designer can find.
        size_t line = 1, column = 1;
        for (size_t i = 0; i < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') { ++line; column = 1; } else { ++column; }
        }
        std::string what = e.what();
        if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
        problems.push_back({file.string(), "", "not valid JSON at line " + std::to_string(line) + ", column " +
                                                   std::to_string(column) + ": " + what});
        return Json();
    } catch (const Json::exception& e) {
        // A number too large for any number type (1e999), say.
        problems.push_back({file.string(), "", std::string("not readable as JSON: ") + e.what()});
        return Json();
    }
}

namespace {

struct PendingFields {
    Component* component;
    const Json* fields;
    std::string where;
};

class FileContext final : public LoadContext {
public:
    FileContext(Engine& engine, Scene& scene, std::string file, std::vector<LoadProblem>& problems)
        : engine_(engine), scene_(scene), file_(std::move(file)), problems_(problems) {}

    void Problem(const std::string& where, const std::string& message) override {
        problems_.push_back({file_, where, message});
    }

    GameObject* ResolveObject(const Json& j, const std::string& where) override {
        if (j.is_string()) {
            const std::string path = j.get<std::string>();
            GameObject* found = FindPath(path);
            if (!found) Problem(where, "unresolved reference: no object at path '" + path + "' in this file");
            return found;
        }
        if (j.is_object() && j.contains("template") && j["template"].is_string()) {
            const std::string asset = j["template"].get<std::string>();
            GameObject* root = engine_.assets().Template(asset, problems_);
            if (!root) {
                Problem(where, "unresolved reference: template '" + asset + "' could not be loaded");
                return nullptr;
            }
            if (j.contains("path") && j["path"].is_string()) {
                std::string path = j["path"].get<std::string>();
                // The path names the root first, as paths inside the template file do.
                const size_t slash = path.find('/');
                GameObject* found = slash == std::string::npos ? root : root->FindChild(path.substr(slash + 1));
                if (!found) Problem(where, "unresolved reference: no object '" + path + "' in template '" + asset + "'");
                return found;
            }
            return root;
        }
        Problem(where, "expected an object path or {\"template\": path}, got " + JsonTypeName(j));
        return nullptr;
    }

    Assets& assets() override { return engine_.assets(); }

    GameObject* FindPath(const std::string& path) const {
        const size_t slash = path.find('/');
        const std::string first = path.substr(0, slash);
        for (GameObject* root : roots)
            if (root->name == first)
                return slash == std::string::npos ? root : root->FindChild(std::string_view(path).substr(slash + 1));
        return nullptr;
    }

    std::vector<GameObject*> roots;
    std::vector<PendingFields> pending;
    Engine& engine_;
    Scene& scene_;

private:
    std::string file_;
    std::vector<LoadProblem>& problems_;
};

bool IsOneOf(const std::string& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

void ReadVec3(const Json& j, Vec3& out, FileContext& ctx, const std::string& where) {
    FieldCodec<Vec3>::Load(j, out, ctx, where);
}

// Adds the components listed at `list` to `object`, queueing their fields for the second pass.
void ReadComponents(const Json& list, GameObject& object, FileContext& ctx, const std::string& where) {
    if (!list.is_array()) return ctx.Problem(where, "expected a list of components");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + "/" + std::to_string(i);
        const Json& jc = list[i];
        if (!jc.is_object()) { ctx.Problem(at, "expected a component object"); continue; }
        for (auto it = jc.begin(); it != jc.end(); ++it)
            if (!IsOneOf(it.key(), {"type", "enabled", "fields"}))
                ctx.Problem(at + "/" + it.key(), "unknown key '" + it.key() + "' in a component");
        if (!jc.contains("type") || !jc["type"].is_string()) { ctx.Problem(at, "component without \"type\""); continue; }
        const std::string typeName = jc["type"].get<std::string>();
        const TypeInfo* type = Registry::Global().Find(typeName);
        if (!type) { ctx.Problem(at + "/type", "unknown component type '" + typeName + "'"); continue; }
        Component* c = object.AddComponent(*type);
        if (jc.contains("enabled")) {
            if (!jc["enabled"].is_boolean()) ctx.Problem(at + "/enabled", "expected true or false");
            else c->SetEnabled(jc["enabled"].get<bool>());
        }
        if (jc.contains("fields")) {
            if (!jc["fields"].is_object()) ctx.Problem(at + "/fields", "expected an object of field values");
            else ctx.pending.push_back({c, &jc["fields"], at + "/fields"});
        }
    }
}

GameObject* ReadObject(const Json& jo, GameObject* parent, FileContext& ctx, const std::string& where);

void ReadChildren(const Json& list, GameObject& parent, FileContext& ctx, const std::string& where) {
    if (!list.is_array()) return ctx.Problem(where, "expected a list of objects");
    for (size_t i = 0; i < list.size(); ++i) ReadObject(list[i], &parent, ctx, where + "/" + std::to_string(i));
}

void ReadCommon(const Json& jo, GameObject& object, FileContext& ctx, const std::string& where) {
    if (jo.contains("name")) {
        if (!jo["name"].is_string() || jo["name"].get<std::string>().empty() ||
            jo["name"].get<std::string>().find('/') != std::string::npos)
            ctx.Problem(where + "/name", "expected a name without '/'");
        else object.name = jo["name"].get<std::string>();
    }
    if (jo.contains("tag")) {
        if (!jo["tag"].is_string()) ctx.Problem(where + "/tag", "expected a tag string");
        else object.tag = jo["tag"].get<std::string>();
    }
    if (jo.contains("layer")) {
        const Json& l = jo["layer"];
        if (!l.is_number_integer() || l.get<int>() < 0 || l.get<int>() > 31)
            ctx.Problem(where + "/layer", "expected a layer number 0..31, got " + l.dump());
        else object.layer = l.get<int>();
    }
    if (jo.contains("position")) {
        Vec3 p = object.localPosition();
        ReadVec3(jo["position"], p, ctx, where + "/position");
        object.SetLocalPosition(p);
    }
    if (jo.contains("rotation")) {
        Vec3 e{0};
        ReadVec3(jo["rotation"], e, ctx, where + "/rotation");
        object.SetLocalRotation(EulerDegrees(e));
    }
    if (jo.contains("scale")) {
        Vec3 s = object.localScale();
        ReadVec3(jo["scale"], s, ctx, where + "/scale");
        object.SetLocalScale(s);
    }
    if (jo.contains("components")) ReadComponents(jo["components"], object, ctx, where + "/components");
    if (jo.contains("children")) ReadChildren(jo["children"], object, ctx, where + "/children");
    if (jo.contains("active")) {
        if (!jo["active"].is_boolean()) ctx.Problem(where + "/active", "expected true or false");
        else object.SetActive(jo["active"].get<bool>());
    }
}

void ReadOverrides(const Json& list, GameObject& instance, FileContext& ctx, const std::string& where) {
    if (!list.is_array()) return ctx.Problem(where, "expected a list of overrides");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + "/" + std::to_string(i);
        const Json& jv = list[i];
        if (!jv.is_object()) { ctx.Problem(at, "expected an override object"); continue; }
        for (auto it = jv.begin(); it != jv.end(); ++it)
            if (!IsOneOf(it.key(), {"path", "component", "fields", "enabled", "active", "tag", "layer"}))
                ctx.Problem(at + "/" + it.key(), "unknown key '" + it.key() + "' in an override");
        const std::string path = jv.value("path", "");
        GameObject* target = instance.FindChild(path);
        if (!target) { ctx.Problem(at + "/path", "no object '" + path + "' in the template copy"); continue; }
        if (jv.contains("tag") && jv["tag"].is_string()) target->tag = jv["tag"].get<std::string>();
        if (jv.contains("layer") && jv["layer"].is_number_integer()) target->layer = jv["layer"].get<int>();
        if (jv.contains("active") && jv["active"].is_boolean()) target->SetActive(jv["active"].get<bool>());
        if (!jv.contains("component")) {
            if (jv.contains("fields") || jv.contains("enabled"))
                ctx.Problem(at, "override with \"fields\" or \"enabled\" but no \"component\"");
            continue;
        }
        const std::string typeName = jv["component"].is_string() ? jv["component"].get<std::string>() : "";
        if (!Registry::Global().Find(typeName)) {
            ctx.Problem(at + "/component", "unknown component type '" + typeName + "'");
            continue;
        }
        Component* c = target->GetComponent(typeName);
        if (!c) { ctx.Problem(at + "/component", "object '" + target->Path() + "' has no " + typeName + " component"); continue; }
        if (jv.contains("enabled")) {
            if (!jv["enabled"].is_boolean()) ctx.Problem(at + "/enabled", "expected true or false");
            else c->SetEnabled(jv["enabled"].get<bool>());
        }
        if (jv.contains("fields")) {
            if (!jv["fields"].is_object()) ctx.Problem(at + "/fields", "expected an object of field values");
            else ctx.pending.push_back({c, &jv["fields"], at + "/fields"});
        }
    }
}

GameObject* ReadObject(const Json& jo, GameObject* parent, FileContext& ctx, const std::string& where) {
    if (!jo.is_object()) {
        ctx.Problem(where, "expected an object, got " + JsonTypeName(jo));
        return nullptr;
    }
    const bool isInstance = jo.contains("template");
    for (auto it = jo.begin(); it != jo.end(); ++it) {
        const bool known = IsOneOf(it.key(), {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                              "components", "children"}) ||
                           (isInstance && IsOneOf(it.key(), {"template", "overrides"}));
        if (!known) ctx.Problem(where + "/" + it.key(), "unknown key '" + it.key() + "' in an object");
    }
    GameObject* object = nullptr;
    if (isInstance) {
        if (!jo["template"].is_string()) {
            ctx.Problem(where + "/template", "expected the asset path of a template");
            return nullptr;
        }
        const std::string asset = jo["template"].get<std::string>();
        std::vector<LoadProblem> templateProblems;
        GameObject* prototype = ctx.engine_.assets().Template(asset, templateProblems);
        if (!prototype) {
            ctx.Problem(where + "/template", "template '" + asset + "' could not be loaded");
            for (auto& p : templateProblems) ctx.Problem(where + "/template", p.Text());
            return nullptr;
        }
        object = ctx.scene_.Instantiate(*prototype, parent);
        if (!parent) ctx.roots.push_back(object);
        ReadCommon(jo, *object, ctx, where);
        if (jo.contains("overrides")) ReadOverrides(jo["overrides"], *object, ctx, where + "/overrides");
    } else {
        if (!jo.contains("name")) ctx.Problem(where, "object without \"name\"");
        object = ctx.scene_.CreateObject("", parent);
        if (!parent) ctx.roots.push_back(object);
        ReadCommon(jo, *object, ctx, where);
    }
    return object;
}

// A scene's own content folders ("assets": "Level1Assets" or a list), beside or below the scene
// file, are mounted like a bundle's, so a level made outside the content can bring its own
// templates and materials beside the game's (they add content, they cannot replace the game's
// files). They stay mounted for the run.
void MountSceneAssets(const Json& list, const fs::path& file, FileContext& ctx) {
    const Json folders = list.is_string() ? Json::array({list}) : list;
    if (!folders.is_array()) return ctx.Problem("/assets", "expected a folder (or a list of folders) beside the scene file");
    for (size_t i = 0; i < folders.size(); ++i) {
        std::string at = "/assets";
        if (list.is_array()) at.append("/").append(std::to_string(i));
        if (!folders[i].is_string()) { ctx.Problem(at, "expected a folder name"); continue; }
        const fs::path rel(folders[i].get<std::string>());
        bool inside = !rel.empty() && rel.is_relative();
        for (const auto& part : rel) inside = inside && part != "..";
        if (!inside) { ctx.Problem(at, "a scene's content folder lies beside or below the scene file (no absolute path, no '..')"); continue; }
        const fs::path folder = fs::absolute(file).parent_path() / rel;
        if (!fs::is_directory(folder)) { ctx.Problem(at, "no folder " + folder.string()); continue; }
        auto& mounts = ctx.engine_.assets().mounts();
        if (std::find(mounts.begin(), mounts.end(), folder) == mounts.end()) ctx.engine_.assets().Mount(folder);
    }
}

std::string KeysText(const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& k : keys) out += (out.empty() ? "" : ", ") + k;
    return out.empty() ? "none" : out;
}

// Only the keys the engine's subsystems read: a misspelt one would silently do nothing.
void CheckSettingKeys(const Json& settings, FileContext& ctx) {
    const auto& known = Registry::Global().SceneSettings();
    std::vector<std::string> names;
    for (const auto& [key, _] : known) names.push_back(key);
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const auto k = known.find(it.key());
        if (k == known.end()) {
            ctx.Problem("/settings/" + it.key(), "unknown key '" + it.key() + "' in the scene settings (known: " + KeysText(names) + ")");
            continue;
        }
        if (!it.value().is_object()) continue;  // the subsystem reports a wrong type itself
        for (auto sub = it.value().begin(); sub != it.value().end(); ++sub)
            if (std::find(k->second.begin(), k->second.end(), sub.key()) == k->second.end())
                ctx.Problem("/settings/" + it.key() + "/" + sub.key(),
                            "unknown key '" + sub.key() + "' in settings." + it.key() + " (known: " + KeysText(k->second) + ")");
    }
}

void LoadPendingFields(FileContext& ctx) {
    for (auto& p : ctx.pending) {
        const TypeInfo& type = p.component->type();
        for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
            const std::string at = p.where + "/" + it.key();
            const FieldInfo* f = type.FindField(it.key());
            if (!f) {
                ctx.Problem(at, "unknown field '" + it.key() + "' of " + type.name + " (" + FieldNamesText(type) + ")");
                continue;
            }
            f->load(*p.component, it.value(), ctx, at);
        }
    }
}

}  // namespace

bool SceneLoader::LoadSceneFile(Engine& engine, Scene& scene, const fs::path& file, std::vector<LoadProblem>& problems) {
    const size_t before = problems.size();
    Json j = ReadJson(file, problems);
    if (problems.size() > before) return false;
    FileContext ctx(engine, scene, file.string(), problems);
    if (!j.is_object()) {
        ctx.Problem("", "a scene file is an object with \"objects\" (and optional \"settings\")");
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!IsOneOf(it.key(), {"objects", "settings", "assets"})) ctx.Problem("/" + it.key(), "unknown key '" + it.key() + "' in a scene");
    if (j.contains("assets")) MountSceneAssets(j["assets"], file, ctx);
    if (j.contains("settings")) {
        if (!j["settings"].is_object()) ctx.Problem("/settings", "expected an object");
        else {
            CheckSettingKeys(j["settings"], ctx);
            scene.SetSettings(j["settings"]);
        }
    }
    if (j.contains("objects")) {
        const Json& objects = j["objects"];
        if (!objects.is_array()) ctx.Problem("/objects", "expected a list of objects");
        else
            for (size_t i = 0; i < objects.size(); ++i) ReadObject(objects[i], nullptr, ctx, "/objects/" + std::to_string(i));
    }
    LoadPendingFields(ctx);
    return problems.size() == before;
}

GameObject* SceneLoader::LoadTemplateFile(Engine& engine, Scene& store, const fs::path& file,
                                          const std::string& assetPath, std::vector<LoadProblem>& problems) {
    const size_t before = problems.size();
    Json j = ReadJson(file, problems);
    if (problems.size() > before) return nullptr;
    FileContext ctx(engine, store, file.string(), problems);
    if (!j.is_object() || !j.contains("object")) {
        ctx.Problem("", "a template file is an object with \"object\": the template's root object");
        return nullptr;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "object") ctx.Problem("/" + it.key(), "unknown key '" + it.key() + "' in a template");
    GameObject* root = ReadObject(j["object"], nullptr, ctx, "/object");
    if (root) root->templatePath_ = assetPath;
    LoadPendingFields(ctx);
    if (problems.size() > before) {
        if (root) {
            store.Destroy(root);
            store.RunDestructions(0);
        }
        return nullptr;
    }
    return root;
}

}  // namespace vr
