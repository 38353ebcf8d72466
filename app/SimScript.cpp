/*
 * Turns script text into a list of commands and plays them against a running engine. Parse or Load
 * comes first and stops at the first bad line, so a typo shows before the run begins. Attach then
 * has the engine's input moment call RunDue, which passes due commands to Execute, turns the head
 * to its tracked object and gives the menu player its turn. Finish belongs after the last frame.
 * Failed or unreached expect lines and unpressed choices end up in failures_, while trouble in
 * other commands is written to the engine's log.
 */
#include "app/SimScript.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/base/FileBytes.h"
#include "platform/scene/FieldCodecs.h"
#include "platform/scene/SceneLoader.h"

namespace vr {

namespace {

// The word counts leave out the verb. They are checked in the last branch of Parse; set, expect
// and choose read the rest of the line in their own way and do their own checks.
struct VerbRule {
    const char* verb;
    int minArgs;
    int maxArgs;
};
constexpr VerbRule kVerbs[] = {
    {"head", 2, 2}, {"look", 1, 1}, {"track", 1, 1}, {"press", 1, 1}, {"release", 1, 1},
    {"call", 3, 4}, {"set", 4, 4},  {"load", 1, 1},  {"quit", 0, 0}, {"choose", 1, 1},
    {"setting", 2, 3}, {"expect", 1, 99},
};

// Resolves object names in the running scene for "set" values that hold references.
class LiveContext final : public LoadContext {
public:
    // Both references are kept, not copied, so the engine and the problem text must outlive the
    // context. Execute makes one on the stack for a single set command.
    LiveContext(Engine& engine, std::string& problems) : engine_(engine), problems_(problems) {}
    // Appends instead of throwing, so one set can report several problems on one log line, joined
    // as "first; second".
    void Problem(const std::string& where, const std::string& message) override {
        problems_ += (problems_.empty() ? "" : "; ") + (where.empty() ? message : where + ": " + message);
    }
    // Takes a plain string as the name of an object in the scene, active or not, and {"template":
    // "..."} as a template from the assets. Anything else, or a name that is not found, records a
    // problem and gives null.
    GameObject* ResolveObject(const Json& j, const std::string& where) override {
        if (j.is_string()) {
            if (GameObject* o = engine_.scene().FindIncludingInactive(j.get<std::string>())) return o;
            Problem(where, "no object '" + j.get<std::string>() + "' in the scene");
            return nullptr;
        }
        if (j.is_object() && j.contains("template") && j["template"].is_string()) {
            std::vector<LoadProblem> problems;
            if (GameObject* t = engine_.assets().Template(j["template"].get<std::string>(), problems)) return t;
            Problem(where, ProblemsText(problems));
            return nullptr;
        }
        Problem(where, "expected an object name");
        return nullptr;
    }
    Assets& assets() override { return engine_.assets(); }

private:
    Engine& engine_;
    std::string& problems_;
};

// The kind of argument a word reads as, to choose among operations of one name.
ArgKind ArgKindOfWord(const std::string& word) {
    // The order matters: whole numbers are tried before floats, since strtod would accept them
    // too. "10" is Int, "2.5" stops strtol at the point and becomes Float, "Zombie1" is String. An
    // object's name also reads as String, never as Object.
    if (word == "true" || word == "false") return ArgKind::Bool;
    char* end = nullptr;
    std::strtol(word.c_str(), &end, 10);
    if (!word.empty() && *end == '\0') return ArgKind::Int;
    std::strtod(word.c_str(), &end);
    if (!word.empty() && *end == '\0') return ArgKind::Float;
    return ArgKind::String;
}

// A finite number written out in full ("2.5", "-10"); not "nan", "inf" or one beyond a float.
bool ParseFloat(const std::string& word, float& out) {
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
    // make a good number fail.
    errno = 0;
    const float value = std::strtof(word.c_str(), &end);
    // "2.5x" fails because end stops before the x, "1e39" because it sets ERANGE, and "nan"
    // because it is not finite. `out` is written only after all checks pass.
    if (word.empty() || end != word.c_str() + word.size() || errno == ERANGE || !std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace

GameObject* HeadCamera(Scene& scene) { return scene.FindWithTag("MainCamera"); }

// Each line is read as a moment, a verb and the verb's words. The checks run in that order, so the
// error names the leftmost thing that is wrong.
bool SimScript::Parse(const std::string& text, const std::string& fileName, std::string& error) {
    commands_.clear();
    file_ = fileName;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = fileName + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the number in an error or failure matches
        // the line in the script.
        ++number;
        // A '#' cuts the line wherever it stands, even inside a JSON string, so the value of a set
        // cannot hold one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string when;
        if (!(words >> when)) continue;
        SimCommand c;
        c.line = number;
        std::string at;
        // An end line has no number, so `at` stays empty and the next word is already the verb.
        if (when == "end") {
            c.when = SimCommand::When::End;
        } else if (!(words >> at)) {
            return fail("expected 'frame N', 'time SECONDS' or 'end' and a command");
        } else try {
            size_t used = 0;
            if (when == "frame") {
                c.when = SimCommand::When::Frame;
                // stoll and stod throw when no number can be read or it is out of range, which the
                // catch below turns into an error. They also stop quietly at trailing letters:
                // "12abc" gives 12 with used = 3, and the comparison with at.size() rejects it.
                c.frame = std::stoll(at, &used);
                if (c.frame < 0) return fail("a frame number is 0 or more");
            } else if (when == "time") {
                c.when = SimCommand::When::Time;
                c.time = std::stod(at, &used);
                // stod reads "nan" and "inf" without complaint. A NaN would also pass the test for
                // negative times and then never come due.
                if (!std::isfinite(c.time)) return fail("'" + at + "' is not a number of seconds");
                if (c.time < 0) return fail("a time is 0 or more");
            } else {
                return fail("a line starts with 'frame N', 'time SECONDS' or 'end', not '" + when + "'");
            }
            if (used != at.size()) return fail("'" + at + "' is not a number");
        } catch (const std::exception&) {
            return fail("'" + at + "' is not a number");
        }
        if (!(words >> c.verb)) return fail("missing command after '" + when + (at.empty() ? "" : " " + at) + "'");
        // Finish runs nothing but expect commands, so any other verb on an end line would be
        // dropped without a word.
        if (c.when == SimCommand::When::End && c.verb != "expect") return fail("an 'end' line holds an expect command");
        const VerbRule* rule = nullptr;
        for (const auto& r : kVerbs)
            if (c.verb == r.verb) rule = &r;
        if (!rule) return fail("unknown command '" + c.verb + "'");
        if (c.verb == "set") {
            // set OBJECT COMPONENT FIELD <json value to the end of the line>
            std::string object, component, field, rest;
            if (!(words >> object >> component >> field)) return fail("usage: set OBJECT COMPONENT FIELD VALUE");
            std::getline(words, rest);
            const size_t start = rest.find_first_not_of(" \t");
            if (start == std::string::npos) return fail("usage: set OBJECT COMPONENT FIELD VALUE");
            rest = rest.substr(start);
            std::vector<LoadProblem> problems;
            // Parsed only to find mistakes early; the result is thrown away and the text is kept
            // in args[3] for Execute.
            SceneLoader::ParseJson(rest, fileName, problems);
            if (!problems.empty())
                return fail("the value '" + rest + "' is not JSON (strings need double quotes): " + problems[0].message);
            c.args = {object, component, field, rest};
        } else if (c.verb == "expect") {
            std::string rest, why;
            std::getline(words, rest);
            if (!ParseExpectation(rest, c.expectation, why)) return fail(why);
            // For an all-blank rest find_first_not_of gives npos, the largest size_t, and substr
            // would throw on it. The min brings it down to rest.size(), which gives an empty
            // string.
            c.args = {rest.substr(std::min(rest.size(), rest.find_first_not_of(" \t")))};
        } else if (c.verb == "choose") {
            // choose CHOICE[, CHOICE...]: each kept as its own text, checked now
            std::string rest, piece;
            std::getline(words, rest);
            std::istringstream pieces(rest);
            while (std::getline(pieces, piece, ',')) {
                MenuChoice choice;
                std::string why;
                if (!ParseMenuChoice(piece, choice, why)) return fail(why);
                // Execute reads this text with ParseMenuChoice again and ignores the result, so
                // what Describe writes must stay readable by that function.
                c.args.push_back(choice.Describe());
            }
            if (c.args.empty()) return fail("usage: choose difficulty VALUE, mission SCENE, button NAME");
        } else {
            std::string w;
            while (words >> w) c.args.push_back(w);
            if (static_cast<int>(c.args.size()) < rule->minArgs || static_cast<int>(c.args.size()) > rule->maxArgs)
                return fail("wrong number of words after '" + c.verb + "'");
            float angle = 0;
            // The numbers are only tested here. Execute parses them again without looking at the
            // result, so this check has to stay as strict as that call.
            if (c.verb == "head" && (!ParseFloat(c.args[0], angle) || !ParseFloat(c.args[1], angle)))
                return fail("usage: head YAW PITCH (degrees)");
        }
        commands_.push_back(std::move(c));
    }
    // Runs parallel to commands_, index for index; RunDue and Finish both rely on the sizes being
    // equal.
    done_.assign(commands_.size(), false);
    return true;
}

// A file that cannot be read gives an error without a line number and leaves the commands as they
// were, since Parse is what clears them.
bool SimScript::Load(const std::filesystem::path& file, std::string& error) {
    std::string text, why;
    if (!ReadFileBytes(file, kMaxFileBytes, text, why)) {
        error = file.string() + ": cannot be read: " + why;
        return false;
    }
    return Parse(text, file.string(), error);
}

void SimScript::Attach(Engine& engine) {
    // The handler holds `this`, so the script must stay alive and at the same address while the
    // engine can still call it. The counter is raised after use, so the first call runs as frame
    // 0; attaching twice would count each frame twice.
    engine.inputHandlers.push_back([this](Engine& e) { RunDue(e, frameIndex_++); });
}

void SimScript::RunDue(Engine& engine, long long frameIndex) {
    // Commands due in the same frame run in script order, not by their times: "time 3" written
    // above "time 2" runs first if both come due together.
    for (size_t i = 0; i < commands_.size(); ++i) {
        if (done_[i]) continue;
        const SimCommand& c = commands_[i];
        if (c.when == SimCommand::When::End) continue;
        // Tested with >= because a time rarely falls exactly on a frame. The 1e-9 absorbs
        // rounding: ten steps of 0.1 added up as doubles give 0.9999999999999999, which should
        // still count as "time 1".
        const bool due = c.when == SimCommand::When::Frame ? frameIndex >= c.frame
                                                           : engine.time.time + 1e-9 >= c.time;
        if (!due) continue;
        // Marked before it runs, so a command that fails is not tried again next frame.
        done_[i] = true;
        Execute(engine, c);
    }
    // Comes after the commands, so the head faces where the target is once they have run. Both
    // objects are looked up by name every frame, so no pointer outlives a scene change, and
    // tracking picks up again when a missing target returns.
    if (!tracking_.empty()) {
        GameObject* head = HeadCamera(engine.scene());
        GameObject* target = engine.scene().Find(tracking_);
        if (head && target) head->LookAt(target->position());
    }
    menu_.Frame(engine);
}

void SimScript::Finish(Engine& engine) {
    // A choice still open fails the run: a script that names a button the scene never shows
    // would otherwise pass without having done what it says.
    if (const std::vector<MenuChoice> open = menu_.pending(); !open.empty()) {
        std::string why = file_ + ":" + std::to_string(open.front().line) + ": choose " + open.front().Describe() +
                          ": never pressed, the run ended at frame " + std::to_string(frameIndex_) + " in '" +
                          engine.activeSceneName() + "' " +
                          (menu_.foundCurrent() ? "before the press landed" : "with no matching active button in the scene");
        // Only the first open choice is described; with three open the text ends in "(2 more
        // choices after it)".
        if (open.size() > 1) why += fmt::format(" ({} more choices after it)", open.size() - 1);
        failures_.push_back(why);
    }
    for (size_t i = 0; i < commands_.size(); ++i) {
        const SimCommand& c = commands_[i];
        // Commands other than expect that never came due are passed over and do not fail the run.
        if (done_[i] || c.verb != "expect") continue;
        done_[i] = true;
        if (c.when == SimCommand::When::End) {
            Execute(engine, c);
        } else {
            failures_.push_back(file_ + ":" + std::to_string(c.line) + ": expect " + c.args[0] +
                                ": never checked, the run ended at frame " + std::to_string(frameIndex_) + " (" +
                                fmt::format("{:.2f}", engine.time.time) + " s)");
        }
    }
}

// Works out the type first, then converts, and stores only when the whole text was used. A guessed
// "2" is an int, "2.0" a float and "hard" a string; an empty value is a string.
bool ApplySetting(Settings& settings, const std::string& key, const std::string& type, const std::string& value,
                  std::string& error) {
    if (key.empty()) return error = "a setting needs a key", false;
    std::string kind = type;
    if (kind.empty()) {
        char* end = nullptr;
        std::strtol(value.c_str(), &end, 10);
        if (!value.empty() && *end == '\0') kind = "int";
        else {
            std::strtod(value.c_str(), &end);
            kind = !value.empty() && *end == '\0' ? "float" : "string";
        }
    }
    try {
        size_t used = 0;
        if (kind == "int") {
            const int v = std::stoi(value, &used);
            // stoi reads "2x" as 2, so the count of characters used must match. The throw joins
            // stoi's own errors in the catch below, as with 99999999999, which looks like an int
            // but does not fit one.
            if (used != value.size()) throw std::invalid_argument(value);
            settings.SetInt(key, v);
        } else if (kind == "float") {
            const float v = std::stof(value, &used);
            if (used != value.size()) throw std::invalid_argument(value);
            settings.SetFloat(key, v);
        } else if (kind == "string") {
            settings.SetString(key, value);
        } else {
            return error = "a setting's type is int, float or string, not '" + kind + "'", false;
        }
    } catch (const std::exception&) {
        return error = "'" + value + "' is not " + (kind == "int" ? "a whole number" : "a number"), false;
    }
    return true;
}

void SimScript::Execute(Engine& engine, const SimCommand& c) {
    Scene& scene = engine.scene();
    // Writes to the log only, so a command that could not be carried out does not by itself fail
    // the run.
    auto report = [&](const std::string& why) {
        engine.log.Write("sim script " + file_ + ":" + std::to_string(c.line) + ": " + why);
    };
    if (c.verb == "expect") {
        const std::string failed = CheckExpectation(engine, c.expectation);
        if (!failed.empty()) failures_.push_back(file_ + ":" + std::to_string(c.line) + ": expect " + c.args[0] + ": " + failed);
        return;
    }
    if (c.verb == "setting") {
        std::string error;
        // Two words are key and value, three are key, type and value, so the value is always the
        // last.
        const bool typed = c.args.size() == 3;
        if (!ApplySetting(engine.settings(), c.args[0], typed ? c.args[1] : "", c.args.back(), error)) report(error);
        return;
    }
    if (c.verb == "head") {
        GameObject* head = HeadCamera(scene);
        if (!head) return report("no object tagged \"MainCamera\"");
        // Without this the tracking step at the end of RunDue would turn the head away again in
        // the same frame.
        tracking_.clear();
        float yaw = 0, pitch = 0;
        ParseFloat(c.args[0], yaw);
        ParseFloat(c.args[1], pitch);
        // The script gives yaw first, but EulerDegrees takes pitch first.
        head->SetLocalRotation(EulerDegrees(pitch, yaw, 0));
    } else if (c.verb == "look" || c.verb == "track") {
        if (c.verb == "track" && c.args[0] == "off") {
            tracking_.clear();
            return;
        }
        GameObject* head = HeadCamera(scene);
        GameObject* target = scene.Find(c.args[0]);
        if (!head) return report("no object tagged \"MainCamera\"");
        if (!target) return report("no active object '" + c.args[0] + "'");
        head->LookAt(target->position());
        // A look ends any tracking, since it stores an empty name. When the head or target is
        // missing the code has already returned, and earlier tracking goes on.
        tracking_ = c.verb == "track" ? c.args[0] : "";
    } else if (c.verb == "press") {
        engine.input.Press(c.args[0]);
    } else if (c.verb == "release") {
        engine.input.Release(c.args[0]);
    } else if (c.verb == "load") {
        engine.LoadScene(c.args[0]);
    } else if (c.verb == "quit") {
        engine.app.Quit();
    } else if (c.verb == "choose") {
        std::vector<MenuChoice> choices(c.args.size());
        std::string unused;
        for (size_t i = 0; i < c.args.size(); ++i) {
            ParseMenuChoice(c.args[i], choices[i], unused);
            // Finish names this line when the choice is never pressed.
            choices[i].line = c.line;
        }
        menu_.Add(std::move(choices));
    } else if (c.verb == "call" || c.verb == "set") {
        GameObject* object = scene.FindIncludingInactive(c.args[0]);
        if (!object) return report("no object '" + c.args[0] + "'");
        Component* component = object->GetComponent(c.args[1]);
        if (!component) return report("'" + c.args[0] + "' has no " + c.args[1] + " component");
        if (c.verb == "set") {
            const TypeInfo& type = component->type();
            const FieldInfo* field = type.FindField(c.args[2]);
            // A field that mirrors a live value leads to that value by the mirrored name;
            // otherwise the word itself is tried as a live name. The command goes on if there is a
            // field or a live value that can be set.
            const LiveInfo* live = type.FindLive(field && !field->mirrors.empty() ? field->mirrors : c.args[2]);
            if (!field && (!live || !live->set))
                return report(c.args[1] + " has no field '" + c.args[2] + "' (" + FieldNamesText(type) + ")" +
                              (live ? "; its live value '" + live->name + "' can only be read" : ""));
            std::string problems;
            LiveContext ctx(engine, problems);
            // Checked when the script was read; parsed again with the scene files' limits.
            std::vector<LoadProblem> parseProblems;
            const Json value = SceneLoader::ParseJson(c.args[3], file_, parseProblems);
            if (field) field->load(*component, value, ctx, "");
            // A field that only copies live state (the player's hp) sets that state too, so the
            // game sees the value and not just the copy.
            if (live && live->set) {
                try {
                    live->set(*component, value, ctx, "");
                } catch (const MissingReference&) {
                    // Not started yet: the field alone is the value it will start from.
                    if (!field) throw;
                }
            }
            if (!problems.empty()) report(problems);
            return;
        }
        const bool hasArg = c.args.size() > 3;
        // The word's kind helps pick among operations that share a name, but the conversion below
        // follows the kind the chosen operation declares.
        const OpInfo* op = component->type().FindOp(c.args[2], hasArg ? ArgKindOfWord(c.args[3]) : ArgKind::None);
        if (!op) return report(c.args[1] + " has no operation '" + c.args[2] + "'");
        ArgValue arg;
        // True in both bad cases: the operation takes nothing but a word was given, or it needs
        // one and none was.
        if ((op->arg == ArgKind::None) == hasArg)
            return report(c.args[1] + "." + c.args[2] + " takes " + ArgKindName(op->arg));
        try {
            switch (op->arg) {
                case ArgKind::None: break;
                case ArgKind::Int: arg = std::stoi(c.args[3]); break;
                case ArgKind::Float: {
                    float value = 0;
                    if (!ParseFloat(c.args[3], value)) return report("'" + c.args[3] + "' is not a number");
                    arg = value;
                    break;
                }
                case ArgKind::Bool:
                    if (c.args[3] != "true" && c.args[3] != "false") return report("expected true or false");
                    arg = c.args[3] == "true";
                    break;
                case ArgKind::String: arg = c.args[3]; break;
                case ArgKind::Object: {
                    GameObject* o = scene.FindIncludingInactive(c.args[3]);
                    if (!o) return report("no object '" + c.args[3] + "'");
                    arg = Ref<GameObject>(o);
                    break;
                }
            }
        } catch (const std::exception&) {
            // Reached when stoi throws, for example on 3000000000, which reads as a whole number
            // but is too big for an int.
            return report("'" + c.args[3] + "' is not a " + ArgKindName(op->arg));
        }
        // Stands outside the try, so the catch above covers only reading the word, not errors from
        // the operation itself.
        scene.Guard(*component, op->name.c_str(), [&] { op->call(*component, arg); });
    }
}

}  // namespace vr
