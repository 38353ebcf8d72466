// Scene and template files: fields of every kind, template copies, events, scene loads and
// every kind of bad file.

#include <gtest/gtest.h>

#include "platform/scene/SceneLoader.h"
#include "tests/platform/TestComponents.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// Loads small scene and template texts into a test engine and checks what comes out: component
// fields, references, events, scene changes and the message for each bad file. gtest builds a new
// fixture for each test, so each starts with its own engine. The member t is built before the
// constructor body runs, so the component types are registered with the engine already in place
// and before a scene text names them. A test writes its templates and assets first, loads a scene,
// runs frames where the effect needs them, and then looks objects up by path.
class SceneTest : public ::testing::Test {
protected:
    SceneTest() { RegisterTestComponents(); }
    TestEngine t;
};

// Rec, P1 and P2 are there so that the fields of E have something to point at. A path such as
// P2/Deep runs from a root object down through its children.
TEST_F(SceneTest, FieldsOfEveryKindLoad) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Rec", "components": [{"type": "Recorder"}]},
        {"name": "P1"}, {"name": "P2", "children": [{"name": "Deep"}]},
        {"name": "E", "tag": "goal", "layer": 11, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
         "components": [{"type": "Everything", "enabled": false, "fields": {
            "flag": true, "count": 7, "speed": 2, "label": "Взрыв", "offset": [4, 5, 6], "tint": [1, 0, 0],
            "mode": "Chase", "weights": [0.5, 1.5], "target": "P2/Deep", "recorder": "Rec", "points": ["P1", "P2"]}}]}]})"));
    GameObject* e = t.Find("E");
    auto* c = e->GetComponent<Everything>();
    EXPECT_EQ(e->tag, "goal");
    EXPECT_EQ(e->layer, 11);
    // A turn of 90 degrees about y brings forward onto +x. It stays of length 1 although the
    // object is scaled by 2, and the tolerance covers rounding in the sine and cosine.
    EXPECT_NEAR(e->forward().x, 1.0f, 1e-5f);
    // The enabled flag is read from beside "type", outside the "fields" block that holds the
    // values checked next.
    EXPECT_FALSE(c->enabled());
    EXPECT_TRUE(c->flag);
    EXPECT_EQ(c->count, 7);
    EXPECT_FLOAT_EQ(c->speed, 2.0f);
    EXPECT_EQ(c->label, "Взрыв");
    EXPECT_EQ(c->offset, Vec3(4, 5, 6));
    // The file gives three numbers for the colour; the missing alpha becomes 1.
    EXPECT_EQ(c->tint, (Color{1, 0, 0, 1}));
    EXPECT_EQ(c->mode, Everything::Mode::Chase);
    EXPECT_EQ(c->weights, (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(c->target.get(), t.Find("P2/Deep"));
    // A component reference is written as the path of its object, and the loader finds the
    // Recorder on it.
    EXPECT_EQ(c->recorder.get(), t.Get<Recorder>("Rec"));
    // This has to stop the test on a wrong size, because the next line indexes element 1.
    ASSERT_EQ(c->points.size(), 2u);
    EXPECT_EQ(c->points[1].get(), t.Find("P2"));
    // Defaults are what a fresh component holds; enumerations also read by number.
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "F", "components": [{"type": "Everything", "fields": {"mode": 6}}]}]})"));
    auto* f = t.Get<Everything>("F");
    EXPECT_EQ(f->count, 3);
    EXPECT_EQ(f->label, "none");
    // There are just three modes (Idle, Chase, Flee), so 6 is the value of the enumerator and not
    // its position in the list.
    EXPECT_EQ(f->mode, Everything::Mode::Flee);
}

// SetPose places and turns an object in the world exactly as SetPosition then SetRotation do, as
// one move; the pose it has already, or a part left out, is no move at all.
TEST_F(SceneTest, SetPoseIsOneMoveOfWhatSetPositionAndSetRotationGive) {
    // Each object has a twin with the same parent and the same starting transform, so one can be
    // moved in two steps and the other in one, and the results compared. The parent is moved,
    // turned and unevenly scaled to make the conversion from world to local matter.
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Top"}, {"name": "TopTwin"},
        {"name": "Parent", "position": [1, 2, 3], "rotation": [10, 40, 0], "scale": [2, 1, 0.5],
         "children": [{"name": "Child"}, {"name": "ChildTwin"}]}]})"));
    const Vec3 p(4, -1, 7.5f);
    const Quat q = EulerDegrees(5, 120, -30) * 1.5f;  // not of unit length: both normalise it
    // The conjugate turns the opposite way and is also 1.5 long, so using it later is a real
    // change of rotation.
    const Quat back = glm::conjugate(q);
    for (const char* path : {"Top", "Parent/Child"}) {
        GameObject* byTwo = t.Find(path);
        GameObject* byPose = t.Find(std::string(path) + "Twin");
        ASSERT_NE(byPose, nullptr);
        byTwo->SetPosition(p);
        byTwo->SetRotation(q);
        // The count of moves so far is taken as a base, since the checks below are about how much
        // it grows and not about its value.
        const uint32_t before = byPose->transformVersion();
        byPose->SetPose(&p, &q);
        // Bits are compared and not nearness: both ways must go through the same arithmetic, so
        // even a difference in the last digit fails.
        EXPECT_TRUE(SameBits(byPose->localPosition(), byTwo->localPosition())) << path;
        EXPECT_TRUE(SameBits(byPose->localRotation(), byTwo->localRotation())) << path;
        EXPECT_EQ(byPose->transformVersion(), before + 1) << path << ": one move";
        // The q passed in is 1.5 long while the stored rotation is normalised, so a plain
        // comparison of the raw numbers would take this repeat for a new pose.
        byPose->SetPose(&p, &q);
        byPose->SetPose(nullptr, nullptr);
        EXPECT_EQ(byPose->transformVersion(), before + 1) << path << ": the same pose again is no move";
        const Vec3 placed = byPose->localPosition();
        byPose->SetPose(nullptr, &back);
        EXPECT_TRUE(SameBits(byPose->localPosition(), placed)) << path << ": a turn alone leaves the place";
        // One step came from the first SetPose and one from this turn; the repeated pose and the
        // call with two nulls added none.
        EXPECT_EQ(byPose->transformVersion(), before + 2) << path;
    }
}

TEST_F(SceneTest, TemplateCopiesRemapReferencesInsideTheTree) {
    // The template refers to its child by its own root name, Enemy. The copies are called E1 and
    // E2, so the path Enemy/Gun names nothing in the scene and has to be mapped to the child
    // inside each copy.
    t.WriteTemplate("templates/Enemy.json", R"({"object": {"name": "Enemy", "tag": "goal",
        "components": [{"type": "Everything", "fields": {"target": "Enemy/Gun", "count": 9, "onFire": [
            {"target": "Enemy/Gun", "activate": false}]}}],
        "children": [{"name": "Gun", "position": [0, 1, 0], "components": [{"type": "Recorder"}]}]}})");
    // E1 keeps the values of the template, while E2 changes some of them. The empty override path
    // selects the root of the copy, which is where Everything sits.
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Outside"},
        {"template": "templates/Enemy.json", "name": "E1", "position": [10, 0, 0], "rotation": [0, 180, 0]},
        {"template": "templates/Enemy.json", "name": "E2",
         "overrides": [{"path": "", "component": "Everything", "fields": {"count": 2, "recorder": "E1/Gun"}}]}]})"));
    auto* e1 = t.Get<Everything>("E1");
    auto* e2 = t.Get<Everything>("E2");
    EXPECT_EQ(e1->target.get(), t.Find("E1/Gun")) << "a reference inside the tree points at the copy";
    EXPECT_EQ(e2->target.get(), t.Find("E2/Gun"));
    EXPECT_EQ(e1->count, 9);
    EXPECT_EQ(e2->count, 2);
    EXPECT_EQ(e2->recorder.get(), t.Get<Recorder>("E1/Gun")) << "an override may name scene objects";
    // Gun sits at (0, 1, 0) under E1, on the axis of the 180 degree turn. The turn leaves it
    // there, and the move by (10, 0, 0) puts it at (10, 1, 0) in the world.
    EXPECT_NEAR(t.Find("E1/Gun")->position().x, 10.0f, 1e-5f);
    EXPECT_NEAR(t.Find("E1/Gun")->position().y, 1.0f, 1e-5f);
    // The onFire entry of the template switches its target off, so the state of the two guns shows
    // which copy the event was bound to.
    e1->Fire();
    EXPECT_FALSE(t.Find("E1/Gun")->activeSelf()) << "the event targets the copy's own child";
    EXPECT_TRUE(t.Find("E2/Gun")->activeSelf());

    // Copying a live object at run time does the same.
    GameObject* copy = t.scene().Instantiate(*t.Find("E2"), Vec3(0, 0, 5), Quat(1, 0, 0, 0));
    copy->name = "E3";
    auto* e3 = copy->GetComponent<Everything>();
    // The child is looked up from the copy itself, so a reference still pointing at the gun of E2
    // would fail here.
    EXPECT_EQ(e3->target.get(), copy->FindChild("Gun"));
    EXPECT_EQ(e3->recorder.get(), t.Get<Recorder>("E1/Gun")) << "references outside the tree stay";
    // The copy takes the live value, 2 from the override, and not the 9 of the template.
    EXPECT_EQ(e3->count, 2);
}

TEST_F(SceneTest, EventsCallInOrderWithTheirArguments) {
    // The five Set calls carry one kind of argument each, and Tick carries none. The last entry
    // has no component and no call: it switches the target object on.
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "T", "components": [{"type": "Everything"}]}, {"name": "Lamp", "active": false},
        {"name": "Button", "components": [{"type": "Everything", "fields": {"onFire": [
            {"target": "T", "component": "Everything", "call": "SetInt", "arg": 4},
            {"target": "T", "component": "Everything", "call": "SetFloat", "arg": 0.5},
            {"target": "T", "component": "Everything", "call": "SetBool", "arg": true},
            {"target": "T", "component": "Everything", "call": "SetString", "arg": "go"},
            {"target": "T", "component": "Everything", "call": "SetObject", "arg": "Lamp"},
            {"target": "T", "component": "Everything", "call": "Tick"},
            {"target": "Lamp", "activate": true}]}}]}]})"));
    t.Get<Everything>("Button")->Fire();
    auto* target = t.Get<Everything>("T");
    EXPECT_EQ(target->lastInt, 4);
    EXPECT_FLOAT_EQ(target->lastFloat, 0.5f);
    EXPECT_TRUE(target->lastBool);
    EXPECT_EQ(target->lastString, "go");
    // Lamp is inactive in the file, yet it can be named as an argument and as a target.
    EXPECT_EQ(target->lastObject.get(), t.Find("Lamp"));
    EXPECT_EQ(target->ticks, 1);
    // Lamp has no parent, so being active in the hierarchy depends on its own flag, which the last
    // event entry set.
    EXPECT_TRUE(t.Find("Lamp")->activeInHierarchy());
}

TEST_F(SceneTest, SceneLoadHappensAtTheEndOfTheFrame) {
    t.AddScene("Next", R"({"objects": [{"name": "N", "components": [{"type": "Recorder"}]}]})");
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]},
                                             {"name": "B", "components": [{"type": "Recorder"}]}]})", "First"));
    // This value is set before the scene change and read after it, to show that settings do not
    // belong to a scene.
    t->settings().SetInt("kept", 5);
    t.Run(1);
    t->LoadScene("Next");
    EXPECT_EQ(t->activeSceneName(), "First");
    // The first frame may have logged updates as well. Clearing here means that the B.Update found
    // below comes from the frame in which the load was already requested.
    t.log().ClearCaptured();
    t.Run(1);
    EXPECT_TRUE(t.log().Contains("B.Update")) << "the rest of the frame runs";
    EXPECT_TRUE(t.log().Contains("A.OnDestroy"));
    EXPECT_EQ(t->activeSceneName(), "Next");
    EXPECT_NE(t.Find("N"), nullptr);
    EXPECT_EQ(t.Find("A"), nullptr);
    EXPECT_EQ(t->settings().GetInt("kept"), 5);

    // Unknown names and numbers are reported and the scene stays.
    t->LoadScene("Nowhere");
    t.Run(1);
    EXPECT_TRUE(t.log().Contains("Scene 'Nowhere' is not in the build list nor in a loaded bundle"));
    // The message counts 0 scenes although Next could be loaded by name, so a scene can be known
    // by name without having a number.
    t->LoadScene(7);
    t.Run(1);
    EXPECT_TRUE(t.log().Contains("Scene number 7 is not in the build list (it has 0 scenes)"));
    EXPECT_EQ(t->activeSceneName(), "Next");
}

// The files are written before the restart, so the engine that starts finds the build list in
// place. Numbers count from 0, which makes scene 1 the second entry, One.
TEST_F(SceneTest, BuildListGivesSceneNumbers) {
    t.WriteAsset("build.json", R"({"scenes": ["Zero", "One"]})");
    t.WriteAsset("scenes/Zero.json", R"({"objects": []})");
    t.WriteAsset("scenes/One.json", R"({"objects": [{"name": "InOne"}]})");
    t.Restart(true);
    t->LoadScene(1);
    t.Run(1);
    EXPECT_EQ(t->activeSceneName(), "One");
    EXPECT_NE(t.Find("InOne"), nullptr);
}

// One rejected scene text. The first member labels the case in failure output, the second is the
// text to load, and the third is a part that the logged line must contain, not the whole line.
struct BadFile {
    const char* what;
    const char* json;
    const char* message;
};

TEST_F(SceneTest, BadFilesAreRejectedWithFilePlaceAndReason) {
    t.WriteTemplate("templates/Broken.json", R"({"object": {"name": "X", "components": [{"type": "Nope"}]}})");
    // A message gives the file, then the place as a path of keys and indexes, then the reason. The
    // first text has 13 characters, so parsing runs out of input at column 14. For the broken
    // template the place lies inside Broken.json, not in the scene that uses it.
    const BadFile cases[] = {
        {"not JSON", R"({"objects": [)", "Bad.json: not valid JSON at line 1, column 14"},
        {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Zombi"}]}]})",
         "Bad.json: /objects/0/components/0/type: unknown component type 'Zombi'"},
        {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "fields": {"cont": 1}}]}]})",
         "Bad.json: /objects/0/components/0/fields/cont: unknown field 'cont' of Everything (fields: flag, count,"},
        {"unknown setting", R"({"settings": {"stereo": true}, "objects": []})",
         "Bad.json: /settings/stereo: unknown key 'stereo' in the scene settings (known: navigation"},
        {"unknown navigation setting", R"({"settings": {"navigation": {"cellsize": 0.2}}, "objects": []})",
         "/settings/navigation/cellsize: unknown key 'cellsize' in settings.navigation (known: agentRadius,"},
        {"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "fields": {"count": "many"}}]}]})",
         "Bad.json: /objects/0/components/0/fields/count: expected a whole number, got a string"},
        {"fraction for an int", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "fields": {"count": 1.5}}]}]})",
         "/fields/count: expected a whole number, got 1.5"},
        {"bad enum", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "fields": {"mode": "Run"}}]}]})",
         "/fields/mode: expected a value of Everything.Mode (Idle, Chase, Flee), got \"Run\""},
        {"unresolved reference", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "fields": {"target": "B/C"}}]}]})",
         "/fields/target: unresolved reference: no object at path 'B/C' in this file"},
        {"reference without the component", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "fields": {"recorder": "A"}}]}]})",
         "/fields/recorder: object 'A' has no Recorder component"},
        {"unknown operation in an event", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "fields": {"onFire": [
            {"target": "A", "component": "Everything", "call": "Explode"}]}}]}]})",
         "/fields/onFire/0/call: unknown operation 'Explode' of Everything"},
        {"wrong event argument", R"({"objects": [{"name": "A", "components": [{"type": "Everything", "fields": {"onFire": [
            {"target": "A", "component": "Everything", "call": "SetInt", "arg": "x"}]}}]}]})",
         "/fields/onFire/0/arg: Everything.SetInt takes a whole number"},
        {"unknown object key", R"({"objects": [{"name": "A", "colour": 1}]})", "/objects/0/colour: unknown key 'colour' in an object"},
        {"layer out of range", R"({"objects": [{"name": "A", "layer": 40}]})", "/objects/0/layer: expected a layer number 0..31, got 40"},
        {"missing template", R"({"objects": [{"template": "templates/None.json"}]})", "/objects/0/template: template 'templates/None.json' could not be loaded"},
        {"broken template", R"({"objects": [{"template": "templates/Broken.json"}]})", "Broken.json: /object/components/0/type: unknown component type 'Nope'"},
        {"template path outside content", R"({"objects": [{"template": "../secret.json"}]})", "leaves the content folder"},
    };
    for (const auto& c : cases) {
        // With the log emptied for each case, a line left by the case before cannot satisfy the
        // checks below.
        t.log().ClearCaptured();
        EXPECT_FALSE(t.LoadScene(c.json, "Bad")) << c.what;
        // Stops the test when nothing was logged, since back() on an empty list is undefined.
        ASSERT_FALSE(t.log().Captured().empty()) << c.what;
        const std::string& line = t.log().Captured().back();
        EXPECT_NE(line.find("Scene 'Bad' could not be loaded:"), std::string::npos) << c.what << ": " << line;
        EXPECT_NE(line.find(c.message), std::string::npos) << c.what << ": " << line;
    }
    EXPECT_EQ(t->activeSceneName(), "") << "the scene before stays";
}

// Uses an engine of its own instead of t. The restart between writing and reading means that the
// values have to come from what was stored, and a key that was not written must still be absent.
TEST_F(SceneTest, StoredSettingsSurviveARestart) {
    TestEngine persistent(1, false);
    persistent->settings().SetFloat("Difficulty", 2.0f);
    persistent->settings().SetString("NeedScene", "ActionScene2");
    persistent.Restart();
    EXPECT_FLOAT_EQ(persistent->settings().GetFloat("Difficulty"), 2.0f);
    EXPECT_EQ(persistent->settings().GetString("NeedScene"), "ActionScene2");
    EXPECT_FALSE(persistent->settings().HasKey("Point"));
}

}  // namespace
