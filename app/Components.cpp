#include "app/Components.h"

#include <algorithm>
#include <iostream>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "game/ComponentTable.h"
#include "platform/scene/Engine.h"

namespace vr {

namespace {

std::string OpText(const OpInfo& op) {
    return op.name + (op.arg == ArgKind::None ? "()" : std::string("(") + ArgKindName(op.arg) + ")");
}

std::string DefaultText(const TypeInfo& type, const FieldInfo& field, const Component& fresh) {
    (void)type;
    return field.ValueOf(fresh).dump();
}

// Markdown table cells may not hold a bare '|'.
std::string Cell(std::string text) {
    for (size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2)) text.replace(at, 1, "\\|");
    return text;
}

void PrintText(std::ostream& out, const TypeInfo& type) {
    out << type.name << (type.engineType ? "  (engine)" : "  (game)") << "\n";
    const auto fresh = type.create();
    size_t nameWidth = 0, typeWidth = 0, defaultWidth = 0;
    std::vector<std::string> defaults;
    for (const auto& f : type.fields) {
        defaults.push_back(DefaultText(type, f, *fresh));
        nameWidth = std::max(nameWidth, f.name.size());
        typeWidth = std::max(typeWidth, f.typeName.size());
        defaultWidth = std::max(defaultWidth, defaults.back().size());
    }
    defaultWidth = std::min<size_t>(defaultWidth, 24);
    if (type.fields.empty()) out << "  no fields\n";
    for (size_t i = 0; i < type.fields.size(); ++i) {
        const FieldInfo& f = type.fields[i];
        out << "  " << f.name << std::string(nameWidth - f.name.size() + 2, ' ') << f.typeName
            << std::string(typeWidth - f.typeName.size() + 2, ' ') << defaults[i]
            << std::string(defaults[i].size() < defaultWidth ? defaultWidth - defaults[i].size() + 2 : 2, ' ')
            << f.description << "\n";
    }
    for (const auto& l : type.live) out << "  live " << l.name << " (" << l.typeName << "): " << l.description << "\n";
    if (!type.ops.empty()) {
        out << "  operations:";
        for (const auto& op : type.ops) out << " " << OpText(op);
        out << "\n";
    }
    for (const EnumInfo* e : type.enums) {
        out << "  enumeration " << e->name << ":";
        for (const auto& [n, v] : e->values) out << " " << n << " (" << v << ")";
        out << "\n";
    }
}

void PrintMarkdown(std::ostream& out, const TypeInfo& type) {
    out << "### " << type.name << "\n\n";
    const auto fresh = type.create();
    if (type.fields.empty()) {
        out << "No fields.\n\n";
    } else {
        out << "| field | type | default | meaning |\n|---|---|---|---|\n";
        for (const auto& f : type.fields)
            out << "| `" << f.name << "` | " << Cell(f.typeName) << " | `" << Cell(DefaultText(type, f, *fresh)) << "` | "
                << Cell(f.description) << " |\n";
        out << "\n";
    }
    if (!type.live.empty()) {
        out << "Live values (in the sim dump and sim script expectations):\n\n";
        for (const auto& l : type.live)
            out << "- `" << l.name << "` (" << l.typeName << (l.set ? ", settable" : "") << "): " << l.description << "\n";
        out << "\n";
    }
    if (!type.ops.empty()) {
        out << "Operations:";
        for (size_t i = 0; i < type.ops.size(); ++i) out << (i ? ", `" : " `") << OpText(type.ops[i]) << "`";
        out << ".\n\n";
    }
    for (const EnumInfo* e : type.enums) {
        out << "Enumeration `" << e->name << "`:";
        for (size_t i = 0; i < e->values.size(); ++i)
            out << (i ? ", `" : " `") << e->values[i].first << "` (" << e->values[i].second << ")";
        out << ".\n\n";
    }
}

}  // namespace

int PrintComponents(std::ostream& out, const std::string& name, bool markdown) {
    RegisterGameComponents(Registry::Global());  // no-op when the program did it already
    // An engine with every subsystem registers the engine's own types.
    EngineOptions eo;
    eo.logToStderr = false;
    eo.logToFile = false;
    eo.settingsInMemory = true;
    Engine engine(eo);

    std::vector<const TypeInfo*> types;
    for (const auto& t : Registry::Global().Types()) types.push_back(t.get());
    std::sort(types.begin(), types.end(), [](const TypeInfo* a, const TypeInfo* b) {
        return a->engineType != b->engineType ? a->engineType : a->name < b->name;
    });

    if (!name.empty()) {
        for (const TypeInfo* t : types)
            if (t->name == name) {
                markdown ? PrintMarkdown(out, *t) : PrintText(out, *t);
                return 0;
            }
        std::vector<std::string> names;
        for (const TypeInfo* t : types) names.push_back(t->name);
        const std::string near = NearestWord(name, names);
        std::cerr << "components: no component type '" << name << "'"
                  << (near.empty() ? "" : "; did you mean '" + near + "'?") << " (`vrshooter components` lists them all)\n";
        return 2;
    }

    if (markdown) {
        out << "# Components\n\n"
               "Every component type a scene or template file may use: its fields (name, type, default and\n"
               "meaning), the operations that scene events, invokes and sim scripts call by name, and its\n"
               "enumerations. Field values are written as docs/scene-format.md says.\n\n"
               "This file is generated from the component registry: do not edit it, run `scripts/gen-docs`\n"
               "(`vrshooter components --markdown > docs/components.md`). `vrshooter components NAME` prints\n"
               "one type in the terminal.\n\n";
        for (const bool engineGroup : {true, false}) {
            out << (engineGroup ? "## Engine components\n\n" : "## Game components\n\n");
            bool first = true;
            for (const TypeInfo* t : types)
                if (t->engineType == engineGroup) {
                    std::string anchor = t->name;
                    std::transform(anchor.begin(), anchor.end(), anchor.begin(), [](unsigned char c) { return std::tolower(c); });
                    out << (first ? "" : ", ") << "[" << t->name << "](#" << anchor << ")";
                    first = false;
                }
            out << "\n\n";
            for (const TypeInfo* t : types)
                if (t->engineType == engineGroup) PrintMarkdown(out, *t);
        }
        return 0;
    }
    for (const TypeInfo* t : types) {
        PrintText(out, *t);
        out << "\n";
    }
    return 0;
}

}  // namespace vr
