// Menu buttons pressed by the gaze: the dwell, one press per look, the highlight and the
// reticle's arc.

#include <gtest/gtest.h>

#include "platform/view/GazeReticle.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/UiButton.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// Drives one button by turning the head and stepping frames of fixed length. The constructor
// writes the face material before Load builds the scene that names it, and Load sets the button
// pointer. A test then aims with Look, lets the engine act with t.Run, and reads back the presses,
// the dwell and the face's colour.
class UiButtonTest : public ::testing::Test {
protected:
    void Load(bool interactable = true) {
        ASSERT_TRUE(t.LoadScene(std::string(R"({"objects": [
            {"name": "Head", "tag": "MainCamera", "components": [{"type": "GazeReticle"}]},
            {"name": "Lamp", "active": false},
            {"name": "Button", "layer": 11, "position": [0, 0, 3], "components": [
                {"type": "BoxCollider", "fields": {"size": [1, 0.4, 0.1]}},
                {"type": "UiButton", "fields": {"dwellTime": 1, "interactable": )") +
                                (interactable ? "true" : "false") + R"(,
                    "onClick": [{"target": "Lamp", "activate": true}]}}],
             "children": [{"name": "Face", "scale": [1, 0.4, 0.1], "components": [
                {"type": "MeshRenderer", "fields": {"material": "materials/face.json"}}]}]}]})"));
        button = t.Get<UiButton>("Button");
    }
    // Sets the whole local rotation, so yaw is absolute and not added to the last look. The button
    // is 1 m wide at 3 m, about 9.5 degrees to each side, so 60 misses it and 0 hits its middle.
    void Look(float yaw) { t.Find("Head")->SetLocalRotation(EulerDegrees(0, yaw, 0)); }
    Color FaceColour() { return t.Get<MeshRenderer>("Button/Face")->drawnMaterial().color; }

    UiButtonTest() { t.WriteAsset("materials/face.json", R"({"color": [0.2, 0.3, 0.4, 1]})"); }
    TestEngine t;
    UiButton* button = nullptr;
    const float dt = 0.1f;
};

TEST_F(UiButtonTest, ADwellPressesOncePerLook) {
    Load();
    Look(60);  // away from the button
    t.Run(20, dt);
    EXPECT_EQ(button->presses(), 0);

    Look(0);
    t.Run(5, dt);
    EXPECT_TRUE(button->gazed());
    EXPECT_NEAR(button->dwell(), 0.5, 1e-4);
    EXPECT_NEAR(t.Get<GazeReticle>("Head")->progress(), 0.5, 1e-4) << "the reticle shows the dwell";
    EXPECT_EQ(FaceColour(), button->highlightColor);
    t.Run(4, dt);
    EXPECT_EQ(button->presses(), 0);
    t.Run(1, dt);
    EXPECT_EQ(button->presses(), 1) << "pressed after 1 s of gaze";
    EXPECT_TRUE(t.Find("Lamp")->activeSelf());
    t.Run(30, dt);
    EXPECT_EQ(button->presses(), 1) << "resting on it does not press it again";

    Look(60);
    t.Run(1, dt);
    EXPECT_EQ(FaceColour(), (Color{0.2f, 0.3f, 0.4f, 1})) << "its own colour back";
    Look(0);
    // Six frames here and nine after the break make 1.5 s, past the 1 s dwell, so a press by then
    // would mean the dwell had carried over. It takes a tenth unbroken frame.
    t.Run(6, dt);
    Look(60);  // a look cut short does not count
    t.Run(1, dt);
    Look(0);
    t.Run(9, dt);
    EXPECT_EQ(button->presses(), 1);
    t.Run(1, dt);
    EXPECT_EQ(button->presses(), 2);
}

// Three seconds of gaze press nothing until one frame away ends the wait; then the usual ten
// frames do. Hence the look away that starts the other tests.
TEST_F(UiButtonTest, AButtonUnderTheGazeFromTheStartWaitsForTheGazeToLeave) {
    Load();
    Look(0);
    t.Run(30, dt);
    EXPECT_EQ(button->presses(), 0);
    EXPECT_TRUE(button->waitingForLeave());
    Look(60);
    t.Run(1, dt);
    Look(0);
    t.Run(10, dt);
    EXPECT_EQ(button->presses(), 1);
}

// Looking away first rules out the wait for the gaze to leave as the reason for no press.
TEST_F(UiButtonTest, ANonInteractableButtonIgnoresTheGaze) {
    Load(false);
    Look(60);
    t.Run(1, dt);
    Look(0);
    t.Run(30, dt);
    EXPECT_EQ(button->presses(), 0);
    EXPECT_FALSE(button->gazed());
    EXPECT_EQ(FaceColour(), (Color{0.2f, 0.3f, 0.4f, 1}));
}

}  // namespace
