/*
 * Turns JSON text into scene objects in two passes. The first walks the parsed tree recursively,
 * creating objects and components, copying templates and queueing each component's "fields"; the
 * second loads the queued fields, when references to objects further down the file can be found. A
 * context object made for each load carries the scene, the problem list, the size limits and the
 * queue through the helpers. Mistakes are added to the caller's list and reading mostly goes on
 * past them, so success is judged by whether that list has grown. The queue points into the parsed
 * JSON, which therefore has to outlive the second pass.
 */
#include "platform/scene/SceneLoader.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/base/FileBytes.h"
#include "platform/base/JsonDepth.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"

namespace vr {

namespace fs = std::filesystem;

// The middle part is dropped when the problem concerns the whole file, giving "a.json: cannot be
// read: ..." rather than an empty place between two colons.
std::string LoadProblem::Text() const {
    if (where.empty()) return file + ": " + message;
    return file + ": " + where + ": " + message;
}

// The newline goes before each entry but the first, so the text has no trailing newline and an
// empty list gives an empty string.
std::string ProblemsText(const std::vector<LoadProblem>& problems) {
    std::string out;
    for (const auto& p : problems) {
        if (!out.empty()) out += '\n';
        out += p.Text();
    }
    return out;
}

namespace {

// Line and column (both from 1) of byte `offset` of `text`.
std::string LineColumn(std::string_view text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') { ++line; column = 1; } else { ++column; }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// Failure gives a null Json, but the text "null" parses to the same value, so a caller tells them
// apart by whether `problems` has grown.
Json SceneLoader::ParseJson(std::string_view text, const std::string& fileName, std::vector<LoadProblem>& problems) {
    // Depth is checked on the raw text, before a tree is built from it.
    if (const size_t deep = FirstTooDeep(text, kMaxJsonDepth); deep != std::string_view::npos) {
        problems.push_back({fileName, "", "lists and objects nested more than " + std::to_string(kMaxJsonDepth) +
                                              " deep at " + LineColumn(text, deep)});
        return Json();
    }
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        // The library's message starts with its own exception id and position; cutting to "syntax
        // error" keeps the reason and leaves the position to LineColumn.
        if (auto pos = what.find("syntax error"); pos != std::string::npos) what = what.substr(pos);
        problems.push_back({fileName, "", "not valid JSON at " + LineColumn(text, e.byte) + ": " + what});
    } catch (const Json::exception& e) {
        // A number too big for a double ("1e400"): the library names the number but not its
        // place, so look for its first appearance.
        std::string what = e.what();
        // Drops the bracketed exception id: "[json.exception.out_of_range.406] number overflow
        // parsing '1e400'" becomes "number overflow parsing '1e400'". The text between the first
        // and last quote, 1e400, is then searched for in the source; if it is not found, the
        // message goes out without a place.
        if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
        std::string place;
        if (auto open = what.find('\''), close = what.rfind('\''); open != std::string::npos && close > open)
            if (auto at = text.find(what.substr(open + 1, close - open - 1)); at != std::string_view::npos)
                place = " at " + LineColumn(text, at);
        problems.push_back({fileName, "", "not valid JSON" + place + ": " + what});
    }
    return Json();
}

Json SceneLoader::ReadJson(const fs::path& file, std::vector<LoadProblem>& problems) {
    std::string text, why;
    // The size limit is handed to the reader, so a file above 32 MiB is refused here and never
    // reaches the parser.
    if (!ReadFileBytes(file, kMaxJsonBytes, text, why)) {
        problems.push_back({file.string(), "", "cannot be read: " + why});
        return Json();
    }
    return ParseJson(text, file.string(), problems);
}

namespace {

// One component's "fields" object, waiting for the second pass. `fields` is a borrowed pointer
// into the Json held by the load function, and `component` belongs to the scene; both must stay
// alive until LoadPendingFields has run. `where` is kept because the JSON pointer cannot be worked
// out from the value later.
struct PendingFields {
    Component* component;
    const Json* fields;
    std::string where;
};

// State of one load, and the interface through which field loaders report mistakes and resolve
// references. A template file read on the way gets a context of its own, with its own roots and
// queue, but can share the problem list.
class FileContext final : public LoadContext {
public:
    FileContext(Engine& engine, Scene& scene, std::string file, std::vector<LoadProblem>& problems)
        : engine_(engine), scene_(scene), file_(std::move(file)), problems_(problems) {}

    // The count is that of the whole shared list, including entries from before this load. With
    // the limit at 1000, entry 1001 is the closing note, and later calls match neither branch and
    // add nothing.
    void Problem(const std::string& where, const std::string& message) override {
        // A broken file of a few megabytes can hold millions of mistakes; the first ones are
        // what a designer needs, and keeping them all would fill the memory.
        if (problems_.size() < SceneLoader::kMaxProblems) problems_.push_back({file_, where, message});
        else if (problems_.size() == SceneLoader::kMaxProblems)
            problems_.push_back({file_, "", "more problems follow; only the first " +
                                                std::to_string(SceneLoader::kMaxProblems) + " are listed"});
    }

    std::vector<LoadProblem>& problems() { return problems_; }

    // False, with one problem, when `objects` more objects or `components` more components
    // would take the scene (or the template store) past its limit. Once full, reading stops.
    bool Room(size_t objects, size_t components, const std::string& where) {
        // `full` stays set once a request is refused, so the note about the limit is given once
        // per context, and later, smaller requests are refused too.
        if (full) return false;
        if (scene_.objects().size() + objects <= SceneLoader::kMaxObjects &&
            components_ + components <= SceneLoader::kMaxComponents) {
            // Components are reserved here because the context keeps their total itself. Objects
            // need no such count: the scene's own list grows as they are created, so a caller must
            // create them before asking again.
            components_ += components;
            return true;
        }
        full = true;
        Problem(where, "the scene would hold more than " + std::to_string(SceneLoader::kMaxObjects) + " objects or " +
                           std::to_string(SceneLoader::kMaxComponents) + " components (templates included); "
                           "reading stopped here");
        return false;
    }
    // Read by the loops over children and over the scene's objects, which stop as soon as it is
    // set.
    bool full = false;

    // Takes two forms: a string is a path among this file's objects, and {"template": ...} names a
    // template's prototype in the store, not a copy in the scene. Null always comes with a
    // problem, so the field loader need not report it again.
    GameObject* ResolveObject(const Json& j, const std::string& where) override {
        if (j.is_string()) {
            const std::string path = j.get<std::string>();
            GameObject* found = FindPath(path);
            if (!found) Problem(where, "unresolved reference: no object at path '" + path + "' in this file");
            return found;
        }
        // operator[] on a const Json has undefined behaviour for a missing key, so contains() has
        // to come first here and throughout the readers below.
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
                // For "Enemy/Gun" the slash is at 5 and FindChild gets "Gun"; a path without a
                // slash means the root itself.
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

    // References are resolved after every object is read, so the first root of each name can be
    // indexed once: a file with many objects and many references stays linear.
    GameObject* FindPath(const std::string& path) {
        // Built on the first lookup from the names the roots have then, so lookups belong after
        // the first pass; a root added or renamed later would not be found. emplace keeps the
        // existing entry, so of two roots with the same name the first in the file wins.
        if (rootsByName_.empty())
            for (GameObject* root : roots) rootsByName_.emplace(root->name, root);
        const size_t slash = path.find('/');
        // Without a slash, substr(0, npos) is the whole path, which is then the root's name.
        // "Base/Door/Knob" looks up "Base" and asks it for "Door/Knob".
        auto it = rootsByName_.find(path.substr(0, slash));
        if (it == rootsByName_.end()) return nullptr;
        return slash == std::string::npos ? it->second : it->second->FindChild(std::string_view(path).substr(slash + 1));
    }

    // Objects without a parent, in file order. Children are left out because paths start at a
    // root.
    std::vector<GameObject*> roots;
    std::vector<PendingFields> pending;
    Engine& engine_;
    Scene& scene_;

private:
    std::string file_;
    std::vector<LoadProblem>& problems_;
    size_t components_ = 0;
    std::unordered_map<std::string, GameObject*> rootsByName_;
};

// Objects and components in the tree of `root`.
std::pair<size_t, size_t> TreeSize(const GameObject& root) {
    // Walks with an explicit stack instead of recursion: templates nested in templates can make a
    // tree deeper than the JSON nesting limit of any one file. The root itself counts, so a lone
    // object gives 1.
    size_t objects = 0, components = 0;
    std::vector<const GameObject*> stack{&root};
    while (!stack.empty()) {
        const GameObject* o = stack.back();
        stack.pop_back();
        ++objects;
        components += o->components().size();
        for (const GameObject* child : o->children()) stack.push_back(child);
    }
    return {objects, components};
}

bool IsOneOf(const std::string& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}

// `layer` may already hold an out-of-range number such as 32 when this returns false, so callers
// read into a local and copy it to the object on success.
bool ReadLayer(const Json& j, int& layer) { return JsonToInt(j, layer) && layer >= 0 && layer <= 31; }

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
        // An unknown key is reported but does not stop the component from being read, so that the
        // mistakes in its other keys come out in the same run.
        for (auto it = jc.begin(); it != jc.end(); ++it)
            if (!IsOneOf(it.key(), {"type", "enabled", "fields"}))
                ctx.Problem(at + "/" + it.key(), "unknown key '" + it.key() + "' in a component");
        if (!jc.contains("type") || !jc["type"].is_string()) { ctx.Problem(at, "component without \"type\""); continue; }
        const std::string typeName = jc["type"].get<std::string>();
        const TypeInfo* type = Registry::Global().Find(typeName);
        if (!type) { ctx.Problem(at + "/type", "unknown component type '" + typeName + "'"); continue; }
        // Asked before AddComponent, so a refused component is never created. The rest of the list
        // is dropped, since further requests would be refused as well.
        if (!ctx.Room(0, 1, at)) return;
        Component* c = object.AddComponent(*type);
        if (jc.contains("enabled")) {
            if (!jc["enabled"].is_boolean()) ctx.Problem(at + "/enabled", "expected true or false");
            else c->SetEnabled(jc["enabled"].get<bool>());
        }
        if (jc.contains("fields")) {
            // Fields wait because they may refer to objects not yet read. The address taken is
            // that of the value inside the parsed document, not of a copy.
            if (!jc["fields"].is_object()) ctx.Problem(at + "/fields", "expected an object of field values");
            else ctx.pending.push_back({c, &jc["fields"], at + "/fields"});
        }
    }
}

// Declared ahead because reading is mutually recursive: ReadObject calls ReadCommon, which calls
// ReadChildren, which calls ReadObject. The depth is bounded by the JSON nesting limit, checked
// before parsing.
GameObject* ReadObject(const Json& jo, GameObject* parent, FileContext& ctx, const std::string& where);

void ReadChildren(const Json& list, GameObject& parent, FileContext& ctx, const std::string& where) {
    if (!list.is_array()) return ctx.Problem(where, "expected a list of objects");
    for (size_t i = 0; i < list.size() && !ctx.full; ++i) ReadObject(list[i], &parent, ctx, where + "/" + std::to_string(i));
}

// Serves both new objects and template copies. A key that is absent leaves the object as it is, so
// a copy keeps the template's value; listed components and children are added to those the copy
// already has.
void ReadCommon(const Json& jo, GameObject& object, FileContext& ctx, const std::string& where) {
    if (jo.contains("name")) {
        // A slash separates the names in object paths, so a name containing one could not be
        // reached by a path.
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
        int layer = -1;
        if (!jo["layer"].is_number_integer() || !ReadLayer(jo["layer"], layer))
            ctx.Problem(where + "/layer", "expected a layer number 0..31, got " + JsonExcerpt(jo["layer"]));
        else object.layer = layer;
    }
    if (jo.contains("position")) {
        // Starts from the present position, so a part that the loader leaves untouched keeps its
        // value. Scale works the same way.
        Vec3 p = object.localPosition();
        ReadVec3(jo["position"], p, ctx, where + "/position");
        object.SetLocalPosition(p);
    }
    if (jo.contains("rotation")) {
        // Unlike position and scale, this starts from zero angles and not from the current
        // rotation: a "rotation" on a template copy replaces the template's and is not added to
        // it.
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

// Changes single objects inside a template copy. Paths are relative to the copy's root and do not
// name it: "Gun", where a reference into the template would say "Enemy/Gun". An entry that cannot
// be applied is reported and skipped, and the next ones are still tried.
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
        if (jv.contains("layer")) {
            int layer = -1;
            if (!jv["layer"].is_number_integer() || !ReadLayer(jv["layer"], layer))
                ctx.Problem(at + "/layer", "expected a layer number 0..31, got " + JsonExcerpt(jv["layer"]));
            else target->layer = layer;
        }
        if (jv.contains("active") && jv["active"].is_boolean()) target->SetActive(jv["active"].get<bool>());
        // Without "component" the entry is about the object alone and ends here; "fields" and
        // "enabled" need a component to act on, so they are reported.
        if (!jv.contains("component")) {
            if (jv.contains("fields") || jv.contains("enabled"))
                ctx.Problem(at, "override with \"fields\" or \"enabled\" but no \"component\"");
            continue;
        }
        const std::string typeName = jv["component"].is_string() ? jv["component"].get<std::string>() : "";
        // Checked apart from the lookup on the object, so that a misspelt type and a valid type
        // the object does not have give different messages.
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
            // Overrides join the same queue as ordinary fields and are loaded in queue order, so
            // when two entries set the same field the later one is applied last.
            if (!jv["fields"].is_object()) ctx.Problem(at + "/fields", "expected an object of field values");
            else ctx.pending.push_back({c, &jv["fields"], at + "/fields"});
        }
    }
}

// Returns null when nothing was created, with the reason reported. An object with mistakes further
// inside is still created and returned, so null alone does not tell whether the file is good.
GameObject* ReadObject(const Json& jo, GameObject* parent, FileContext& ctx, const std::string& where) {
    if (!jo.is_object()) {
        ctx.Problem(where, "expected an object, got " + JsonTypeName(jo));
        return nullptr;
    }
    // The presence of the key decides, whatever its type, so a "template" of the wrong type is
    // reported as such. "overrides" is known only beside it; on a plain object it counts as an
    // unknown key.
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
        // The template's own problems name its file and place; they are listed once, before
        // this line, however deep the chain of templates that led here.
        GameObject* prototype = ctx.engine_.assets().Template(asset, ctx.problems());
        if (!prototype) {
            ctx.Problem(where + "/template", "template '" + asset + "' could not be loaded");
            return nullptr;
        }
        // The whole copy is measured before it is made, so one that does not fit is refused
        // entire. With 99990 objects in the scene, a template of 20 would make 100010, over the
        // limit of 100000.
        const auto [objects, components] = TreeSize(*prototype);
        if (!ctx.Room(objects, components, where)) return nullptr;
        object = ctx.scene_.Instantiate(*prototype, parent);
        if (!parent) ctx.roots.push_back(object);
        // Must come before the overrides: these can then also reach children and components that
        // this entry adds to the copy.
        ReadCommon(jo, *object, ctx, where);
        if (jo.contains("overrides")) ReadOverrides(jo["overrides"], *object, ctx, where + "/overrides");
    } else {
        // Reported without stopping, so the contents of the unnamed object are still checked. A
        // template copy may leave the name out.
        if (!jo.contains("name")) ctx.Problem(where, "object without \"name\"");
        if (!ctx.Room(1, 0, where)) return nullptr;
        // Created with an empty name first, because the readers of components and children need an
        // existing object to attach to; ReadCommon then sets the name.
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
    // A single string is wrapped into a list of one, so one loop serves both forms. The reported
    // place still follows the file: "/assets" for the string, "/assets/1" for the second entry of
    // a list.
    const Json folders = list.is_string() ? Json::array({list}) : list;
    if (!folders.is_array()) return ctx.Problem("/assets", "expected a folder (or a list of folders) beside the scene file");
    for (size_t i = 0; i < folders.size(); ++i) {
        std::string at = "/assets";
        if (list.is_array()) at.append("/").append(std::to_string(i));
        if (!folders[i].is_string()) { ctx.Problem(at, "expected a folder name"); continue; }
        const fs::path rel(folders[i].get<std::string>());
        bool inside = !rel.empty() && rel.is_relative();
        // Goes through the path part by part, so "a/../b" is refused although it would end up
        // beside the scene file, while a folder called "..a" is accepted.
        for (const auto& part : rel) inside = inside && part != "..";
        if (!inside) { ctx.Problem(at, "a scene's content folder lies beside or below the scene file (no absolute path, no '..')"); continue; }
        // Made absolute, so the mount does not depend on the working directory of the moment.
        const fs::path folder = fs::absolute(file).parent_path() / rel;
        if (!fs::is_directory(folder)) { ctx.Problem(at, "no folder " + folder.string()); continue; }
        auto& mounts = ctx.engine_.assets().mounts();
        // Mounts outlast the load, so loading the same scene again, or listing a folder twice,
        // would otherwise add it again.
        if (std::find(mounts.begin(), mounts.end(), folder) == mounts.end()) ctx.engine_.assets().Mount(folder);
    }
}

// For messages: {"a", "b"} gives "a, b", and an empty list gives "none".
std::string KeysText(const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& k : keys) out += (out.empty() ? "" : ", ") + k;
    return out.empty() ? "none" : out;
}

// Only the keys the engine's subsystems read: a misspelt one would silently do nothing.
void CheckSettingKeys(const Json& settings, FileContext& ctx) {
    // Maps each settings section to the keys allowed inside it, as registered. Both levels are
    // checked: first the section's name, then the keys of its object.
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

// The second pass. Problems from field loaders land at the JSON pointer of the single field. The
// queue must not grow while this loop runs, since adding to the vector could invalidate its
// iterators; templates loaded on the way use the queue of their own context.
void LoadPendingFields(FileContext& ctx) {
    for (auto& p : ctx.pending) {
        const TypeInfo& type = p.component->type();
        // Json objects keep their keys sorted, so the fields of a component load in alphabetical
        // order, not in the order of the file. A field loader should not count on another field
        // having been set before it.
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

// Objects piled at exactly one spot: the physics broadphase sorts boxes by where their centres
// are and breaks ties always the same way, so every collider added at one spot walks past all the
// others there first (20000 boxes at one spot took seconds to load, 100000 minutes). No scene
// needs more than a few objects at one exact place.
void CheckStacking(const Scene& scene, FileContext& ctx) {
    struct SpotHash {
        // Equal positions must hash alike, which std::hash ensures for equal floats. The shifts
        // keep the coordinates from cancelling: with a plain xor, every (a, a, z) would hash as z
        // alone.
        size_t operator()(const Vec3& v) const {
            return std::hash<float>()(v.x) ^ (std::hash<float>()(v.y) << 1) ^ (std::hash<float>()(v.z) << 2);
        }
    };
    std::unordered_map<Vec3, size_t, SpotHash> count;
    for (const auto& object : scene.objects()) {
        // Objects without components, such as those that just group others, are not counted; many
        // of them may share a spot.
        if (object->components().empty()) continue;
        const Vec3 at = object->position();
        // Counts before comparing: 1000 objects at one spot pass and the next one is reported.
        if (++count[at] > SceneLoader::kMaxObjectsAtOneSpot) {
            ctx.Problem("", fmt::format("more than {} objects with components stand at exactly ({}, {}, {}), the last of them "
                                        "'{}'; objects that take part in the game stand apart",
                                        SceneLoader::kMaxObjectsAtOneSpot, at.x, at.y, at.z, object->Path()));
            // Stops at the first crowded spot, since otherwise each further object there would add
            // another problem.
            return;
        }
    }
}

}  // namespace

// Nothing is undone on failure: objects, settings and mounts made before or after the first
// mistake remain when this returns false.
bool SceneLoader::LoadSceneFile(Engine& engine, Scene& scene, const fs::path& file, std::vector<LoadProblem>& problems) {
    // The list may already hold entries from earlier work, so what counts is growth past this
    // size, not whether it is empty.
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
    // Mounted before the objects are read, because these may name templates that lie in the
    // scene's own folders.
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
            for (size_t i = 0; i < objects.size() && !ctx.full; ++i)
                ReadObject(objects[i], nullptr, ctx, "/objects/" + std::to_string(i));
    }
    // `j` has to be alive and unchanged here, as the queue points into it. It runs even after
    // mistakes in the first pass, so wrong fields and references are reported in the same run.
    LoadPendingFields(ctx);
    // Comes after the objects are read, when parents and children have their positions.
    CheckStacking(scene, ctx);
    return problems.size() == before;
}

// Stricter than the scene loader: after any problem the tree is taken out again and null is
// returned. A nested template that fails adds to the same list, so the one that uses it fails as
// well.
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
    // Set as soon as the root exists, so the asset path is in place while the fields are loaded.
    if (root) root->templatePath_ = assetPath;
    LoadPendingFields(ctx);
    // The store also holds other templates, so a half-read tree is removed here and now. The
    // context still has pointers into that tree, and nothing may use them after this point.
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
