/*
 * Reads a loaded scene and produces lines of text, without changing the scene.
 * ConfigurationWarnings first counts object paths, then makes one pass that reports what a single
 * object can show while it gathers the players, the enemies and two scene-wide flags. The checks
 * that depend on the whole scene run after that pass. ComponentWarnings is a separate recursive
 * walk that appends to the caller's list. Both read component fields through their type
 * descriptions, so most checks need no knowledge of the component class.
 */
#include "app/Warnings.h"

#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "core/HpMachine.h"
#include "platform/animation/Animator.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Scene.h"

namespace vr {

namespace {

// The goal check and the player check share this layer. The warning texts spell out 11, so a
// change here has to be made there too.
constexpr int kGazeLayer = 11;
// Matched by exact type name: a ground enemy type that is not listed here gets no sight ray
// warning.
constexpr const char* kGroundEnemies[] = {"Zombie", "Swat", "SmartZombie", "EnemyMob"};

bool IsGroundEnemy(const TypeInfo& type) {
    for (const char* name : kGroundEnemies)
        if (type.name == name) return true;
    return false;
}

// Looks at the object's own components, not its children. Disabled colliders and triggers do not
// count.
bool HasSolidCollider(const GameObject& o) {
    for (const auto& c : o.components())
        if (const auto* collider = dynamic_cast<const Collider*>(c.get()); collider && collider->enabled() && !collider->isTrigger)
            return true;
    return false;
}

// Looser than HasSolidCollider: a trigger counts too, which is enough for a goal.
bool HasCollider(const GameObject& o) {
    for (const auto& c : o.components())
        if (const auto* collider = dynamic_cast<const Collider*>(c.get()); collider && collider->enabled()) return true;
    return false;
}

// Building is the default: missing or malformed settings count as true. {"build": false} alone
// gives false, but {"build": false, "baked": ...} gives true, since a mesh is there all the same.
// The is_boolean test must stay ahead of get<bool>, which throws on another type.
bool NavigationBuilds(const Scene& scene) {
    if (!scene.settings().is_object()) return true;
    const auto nav = scene.settings().find("navigation");
    if (nav == scene.settings().end() || !nav->is_object()) return true;
    const auto build = nav->find("build");
    return build == nav->end() || !build->is_boolean() || build->get<bool>() || nav->contains("baked");
}

// A saved field value holds a number that is not finite (written as null by the JSON library,
// so it is found in the value itself).
bool HasNonFinite(const Component& c, const FieldInfo& f) {
    if (f.typeName == "float") {
        const Json v = f.ValueOf(c);
        return v.is_null();
    }
    if (f.typeName == "Vec2" || f.typeName == "Vec3" || f.typeName == "Color" || f.typeName == "rotation" ||
        f.typeName == "list of float") {
        for (const auto& x : f.ValueOf(c))
            if (x.is_null()) return true;
    }
    return false;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Appends parents before their children and never clears the list, so one list can collect several
// trees.
void ComponentWarnings(const GameObject& object, const std::string& file, std::vector<std::string>& warnings) {
    for (const auto& c : object.components()) {
        const TypeInfo& type = c->type();
        const std::string where = file + ": '" + object.Path() + "' " + type.name;
        for (const FieldInfo& f : type.fields)
            if (f.isTemplate && f.missing(*c) != RefState::Fine)
                warnings.push_back(where + "." + f.name + ": no template set; nothing will be made from it");
        // A type's checks write bare sentences into this list; the file, object path and type name
        // are put in front afterwards.
        std::vector<std::string> doubts;
        for (const auto& check : type.checks) check(*c, doubts);
        for (const auto& d : doubts) warnings.push_back(where + ": " + d);
    }
    for (const GameObject* child : object.children()) ComponentWarnings(*child, file, warnings);
}

std::vector<std::string> ConfigurationWarnings(const Scene& scene, const std::string& file) {
    std::vector<std::string> out;
    // With an object the line reads "file: 'path': what"; with null the path part is left out.
    auto warn = [&](const GameObject* o, const std::string& what) {
        std::string line = file + ": ";
        if (o) line.append("'").append(o->Path()).append("': ");
        out.push_back(line + what);
    };

    // Counted before the main pass because a reference may name an object that comes later in the
    // scene.
    std::map<std::string, int> pathCount;
    for (const auto& o : scene.objects()) ++pathCount[o->Path()];

    bool agents = false, solidPlayerOnGazeLayer = false;
    std::vector<const GameObject*> players, enemies;
    for (const auto& o : scene.objects()) {
        if (o->GetComponent<NavMeshAgent>()) agents = true;
        if (o->tag == "Player") {
            // The obstacle check wants a real player, tag and PlayerController both. The sight
            // check below goes by tag, layer and solid collider alone.
            if (o->GetComponent("PlayerController")) players.push_back(o.get());
            if (o->layer == kGazeLayer && HasSolidCollider(*o)) solidPlayerOnGazeLayer = true;
        }
        if ((o->tag == "goal" || o->tag == "goalAnother") && !(o->layer == kGazeLayer && HasCollider(*o)))
            warn(o.get(), "tagged \"" + o->tag + "\" without a collider of its own on layer 11: the gun's ray cannot hit it");
        if (!Finite(o->localPosition()) || !Finite(o->localScale()))
            warn(o.get(), "its position or scale is not a finite number");
        for (const auto& c : o->components()) {
            const TypeInfo& type = c->type();
            if (IsGroundEnemy(type)) enemies.push_back(o.get());
            for (const FieldInfo& f : type.fields) {
                const std::string field = type.name + "." + f.name;
                // f.missing is not set for every field, so it is tested before the call. The
                // field's description doubles as the stated consequence.
                if (f.required && f.missing && f.missing(*c) == RefState::Empty)
                    warn(o.get(), field + " is empty; " + (f.description.empty() ? "the component needs it" : f.description));
                if (HasNonFinite(*c, f)) warn(o.get(), field + " is not a finite number");
                // Only a reference that resolves can be ambiguous. Two objects with the path
                // "Wall" give a count of 2 and a warning. A string that is no object's path is
                // entered with 0 and stays silent.
                if (f.missing && f.missing(*c) == RefState::Fine) {
                    const Json ref = f.ValueOf(*c);
                    auto ambiguous = [&](const Json& r) {
                        if (r.is_string() && pathCount[r.get<std::string>()] > 1)
                            warn(o.get(), field + " names '" + r.get<std::string>() +
                                              "', a path that several objects share: the first one is taken");
                    };
                    if (ref.is_array()) for (const auto& r : ref) ambiguous(r);
                    else ambiguous(ref);
                }
            }
            if (const auto* machine = dynamic_cast<const HpMachine*>(c.get());
                machine && machine->type == HpMachine::Type::AnimationType && !o->GetComponent<Animator>())
                warn(o.get(), "HpMachine of type AnimationType without an Animator: at 0 health it cannot play its "
                              "wreck and stays a target");
        }
    }
    // With no agents, or with no mesh made from the scene, the player's capsule leaves no hole to
    // warn about.
    if (agents && NavigationBuilds(scene))
        for (const GameObject* p : players)
            if (!p->GetComponent<NavMeshObstacle>())
                warn(p, "the player has no NavMeshObstacle: its capsule is built into the navigation mesh as a fixed "
                        "hole where it starts, which stays there when the player moves (the Player template carries one)");
    // Decided after the loop, since an enemy may be listed before the player. One fitting player
    // anywhere silences this for every enemy.
    if (!solidPlayerOnGazeLayer)
        for (const GameObject* e : enemies)
            warn(e, "its sight ray looks along layer 11 for an object tagged \"Player\" with a solid collider, and "
                    "there is none: it never attacks");
    return out;
}

}  // namespace vr
