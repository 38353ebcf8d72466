// What the renderers hold in headless runs: which camera draws, private material copies, the
// particle effects' playing state, the gaze marker's progress and depth, and labels from OnGUI.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Gui.h"
#include "platform/view/Camera.h"
#include "platform/view/GazeReticle.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// Shows one label from its OnGUI hook while `show` is on.
class NoticeLabel : public Component {
    // The macro declares Describe, which is defined below the class and lists the fields that
    // belong to the component.
    VR_COMPONENT(NoticeLabel)
public:
    bool show = true;
    // The width follows the screen with 10 pixels taken off: at the 800 set in the test below the
    // label is 790 wide.
    void OnGUI() override {
        if (show) Gui::Label(engine(), {10, 10, float(engine().app.screenWidth - 10), 20}, "External storage is not available!");
    }
};
void NoticeLabel::Describe(TypeBuilder<NoticeLabel>& t) { t.Field("show", &NoticeLabel::show); }

// Camera::Current is asked again after each change and no frame is run in between, so the choice
// has to follow the enabled and active states at once. The scene starts with two enabled cameras
// of equal depth and a disabled one at depth 10.
TEST(Cameras, HighestEnabledCameraDrawsAndSwitchingGivesTheViewBack) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Head", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"name": "Spare", "components": [{"type": "Camera"}]},
        {"name": "EndCamera", "components": [{"type": "Camera", "enabled": false, "fields": {"depth": 10}}]}]})"));
    auto* head = t.Get<Camera>("Head");
    auto* end = t.Get<Camera>("EndCamera");
    EXPECT_EQ(Camera::Current(t.scene()), head) << "a tie goes to the first camera";
    end->SetEnabled(true);
    EXPECT_EQ(Camera::Current(t.scene()), end);
    // The component itself stays enabled here; an inactive object is enough to take its camera out
    // of the choice.
    end->gameObject().SetActive(false);
    EXPECT_EQ(Camera::Current(t.scene()), head);
    head->SetEnabled(false);
    EXPECT_EQ(Camera::Current(t.scene()), t.Get<Camera>("Spare"));
    t.Get<Camera>("Spare")->SetEnabled(false);
    // With no enabled camera left the result is null, so a caller has to be ready for it.
    EXPECT_EQ(Camera::Current(t.scene()), nullptr);
}

// Two renderers naming the same file hold the same Material object. Writing through material(),
// SetFloat or SetVector on one gives it a private copy, and drawnMaterial() returns whichever of
// the two is in use, so B keeps the file's values while A changes.
TEST(Materials, RendererChangesItsOwnCopyAndSwapsShareAgain) {
    TestEngine t;
    t.WriteAsset("materials/Blood.json", R"({"shader": "unlit", "blend": "premultiplied", "color": [1, 0, 0, 0],
                                            "floats": {"_ClipRange": 1}, "vectors": {"_Range": [0, 0.2]}})");
    t.WriteAsset("materials/Screen.json", R"({"color": [0, 1, 0]})");
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "A", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Quad", "material": "materials/Blood.json"}}]},
        {"name": "B", "components": [{"type": "MeshRenderer", "fields": {"material": "materials/Blood.json"}}]}]})"));
    auto* a = t.Get<MeshRenderer>("A");
    auto* b = t.Get<MeshRenderer>("B");
    EXPECT_EQ(a->sharedMaterial.get(), b->sharedMaterial.get());
    // The file gives two numbers for _Range; the missing components are filled with 0.
    EXPECT_EQ(a->drawnMaterial().GetVector("_Range"), Vec4(0, 0.2f, 0, 0));
    a->material().color = Color{0.5f, 0, 0, 0.5f};
    a->SetFloat("_ClipRange", -1.5f);
    a->SetVector("_ChannelFactor", Vec4(0.3f, 0.3f, 0.4f, 0));
    EXPECT_EQ(a->drawnMaterial().color, (Color{0.5f, 0, 0, 0.5f}));
    EXPECT_EQ(a->drawnMaterial().GetFloat("_ClipRange"), -1.5f);
    EXPECT_EQ(b->drawnMaterial().color, (Color{1, 0, 0, 0})) << "the shared material is untouched";
    EXPECT_EQ(b->drawnMaterial().GetFloat("_ClipRange"), 1);
    std::string error;
    Asset<Material> screen{"materials/Screen.json", t->assets().Load<Material>("materials/Screen.json", error)};
    // Setting a material drops the private copy, so the edits made to A above go with it and the
    // new file's colour is what is drawn. That file lists three colour numbers, and alpha becomes
    // 1.
    a->SetMaterial(screen);
    EXPECT_FALSE(a->hasPrivateMaterial());
    EXPECT_EQ(a->drawnMaterial().color, (Color{0, 1, 0, 1}));
}

// Each case has one mistake, and the error must say where it is: as a path into the JSON, such as
// /floats/_ClipRange for a nested value, or as the name of the texture file that could not be
// loaded. An unknown key such as colour is an error too, so a misspelling is not passed over.
TEST(Materials, MaterialFileMistakesAreReported) {
    TestEngine t;
    struct Case { const char* json; const char* message; };
    const Case cases[] = {
        {R"({"shader": "glow"})", "/shader"},
        {R"({"color": [1, 0]})", "/color"},
        {R"({"texture": "textures/none.png"})", "none.png"},
        {R"({"floats": {"_ClipRange": "high"}})", "/floats/_ClipRange"},
        {R"({"colour": [1, 1, 1]})", "/colour"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Material::FromJson(t->assets(), Json::parse(c.json), "bad", error)) << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Flash emits for 0.5 s and its particles live 0.2 s, so the last ones die about 0.7 s after Play.
// The checks at 0.4, 0.6 and 1.0 s fall while it emits, while only the last particles fly, and
// after they are gone.
TEST(Particles, EffectPlaysForItsDurationThenRunsOut) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Flash", "components": [{"type": "ParticleSystem", "fields": {"playOnAwake": false, "duration": 0.5,
            "emissionRate": 100, "startLifetime": 0.2, "maxParticles": 30}}]},
        {"name": "Fire", "components": [{"type": "ParticleSystem", "fields": {"looping": true, "burst": 10}}]}]})"));
    auto* flash = t.Get<ParticleSystem>("Flash");
    auto* fire = t.Get<ParticleSystem>("Fire");
    EXPECT_FALSE(flash->isPlaying());
    EXPECT_TRUE(fire->isPlaying());
    flash->Play();
    t.RunSeconds(0.4, 0.05f);
    EXPECT_TRUE(flash->isEmitting());
    // At 100 particles a second living 0.2 s each, about 20 are in flight here.
    EXPECT_GT(flash->particleCount(), 0);
    EXPECT_LE(flash->particleCount(), 30) << "never more than maxParticles";
    t.RunSeconds(0.2, 0.05f);
    EXPECT_FALSE(flash->isEmitting());
    EXPECT_TRUE(flash->isPlaying()) << "its last particles still fly";
    t.RunSeconds(0.4, 0.05f);
    EXPECT_FALSE(flash->isPlaying());
    EXPECT_EQ(flash->particleCount(), 0);
    // Playing again while playing goes on; Stop ends at once, the looping effect included.
    t.RunSeconds(3, 0.05f);
    EXPECT_TRUE(fire->isPlaying());
    fire->Play();
    EXPECT_TRUE(fire->isEmitting());
    fire->Stop();
    // isPlaying is not the same as having particles: after a Stop it is false at once, while after
    // a natural end it stays true until the last particle dies.
    EXPECT_FALSE(fire->isPlaying());
    EXPECT_GT(fire->particleCount(), 0) << "stopping lets the flying particles live out";
}

// Progress lasts for one frame after it is set, so whatever is dwelling has to set it again every
// frame; the second run without a call brings it to 0.
TEST(GazeMarker, ProgressEmptiesWhenNothingDwellsAndDepthFollowsTheHit) {
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Head", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "GazeReticle"}],
         "children": [{"name": "Blood", "position": [0, 0, 0.1], "components": [{"type": "MeshRenderer", "fields": {"mesh": "Quad"}}]}]},
        {"name": "Cube", "position": [0, 0, 5], "components": [{"type": "MeshRenderer"}]}]})"));
    // Depth is measured only on request, and nothing is drawn here to ask for it, so the distance
    // checks below need this switch.
    Rendering(t.engine()).measureGazeDepth = true;  // as when the view is drawn
    auto* reticle = t.Get<GazeReticle>("Head");
    reticle->SetProgress(0.4f);
    t.Run(1);
    EXPECT_FLOAT_EQ(reticle->progress(), 0.4f);
    t.Run(1);
    EXPECT_EQ(reticle->progress(), 0) << "nothing set it this frame";
    reticle->SetProgress(7);
    t.Run(1);
    EXPECT_EQ(reticle->progress(), 1) << "limited to 0..1";
    // The cube's near face is 4.5 m ahead; the overlay carried by the head is looked through.
    t.Run(30);
    // The cube is 1 m wide and centred at 5 m, which puts its near face at 4.5 m. The Blood quad
    // at 0.1 m is a child of the head and must not count as a hit. Thirty frames give the eased
    // distance time to settle.
    EXPECT_NEAR(reticle->distance(), 4.5f, 0.01f);
    // A fast turn away: the ring never vanishes, it eases back towards the resting 2 m.
    GameObject* head = t.Find("Head");
    float previous = reticle->distance();
    for (int i = 0; i < 60; ++i) {
        // The yaw flips between 0 and 90 on alternate frames, so the cube is hit and lost in turn.
        // Going straight from 4.5 m to the resting 2 m would be a step of 2.5 m, well over the 1 m
        // allowed per frame.
        head->SetLocalRotation(EulerDegrees(0, 90.0f * (i % 2), 0));
        t.Run(1);
        EXPECT_GT(reticle->distance(), 1.99f);
        EXPECT_LT(std::abs(reticle->distance() - previous), 1.0f) << "no jumps at frame " << i;
        previous = reticle->distance();
    }
}

TEST(Labels, OnGuiLabelsShowForTheFramesThatDrawThem) {
    // The type has to be in the registry before LoadScene, because the scene names it as a string.
    Registry::Global().Add<NoticeLabel>();
    TestEngine t;
    ASSERT_TRUE(t.LoadScene(R"({"objects": [{"name": "Loader", "components": [{"type": "NoticeLabel"}]}]})"));
    t->app.screenWidth = 800;
    t.Run(2);
    const auto& labels = Gui::LastFrameLabels(t.engine());
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, "External storage is not available!");
    EXPECT_EQ(labels[0].rect, (Rect{10, 10, 790, 20}));
    t.Get<NoticeLabel>("Loader")->show = false;
    // One frame without a Label call empties the list, so a label has to be issued again in each
    // frame that should show it.
    t.Run(1);
    EXPECT_TRUE(Gui::LastFrameLabels(t.engine()).empty());
}

}  // namespace
