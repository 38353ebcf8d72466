// The head-mounted view: the stereo switch and its pinning, viewer profiles and their stored
// settings, the lens-correction mesh, and head tracking (mouse, keys, gyroscope fusion, recentre).

#include <gtest/gtest.h>

#include <cmath>

#include "platform/scene/Scene.h"
#include "platform/view/HeadMountedView.h"
#include "platform/view/HeadTracker.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// A pin overrides what stereo() reports without losing the game's own choice: SetStereo is still
// recorded while pinned, and Pin(std::nullopt) lets it through again.
TEST(Viewer, GameSwitchesStereoUnlessTheRunPinsIt) {
    TestEngine t;
    HeadMountedView& view = Viewer(t.engine());
    EXPECT_FALSE(view.stereo());
    view.SetStereo(true);
    EXPECT_TRUE(view.stereo());
    view.Pin(false);  // --mono
    view.SetStereo(true);
    EXPECT_FALSE(view.stereo());
    view.Pin(std::nullopt);
    EXPECT_TRUE(view.stereo()) << "the game's last switch is remembered";
}

// Stored settings take effect when ReadSettings is called. Lengths are stored in millimetres and
// held in metres, so 58 becomes 0.058. A bad value leaves the one in use: the unknown name keeps
// narrow and logs a message, and 640 keeps 0.058.
TEST(Viewer, ProfilesComeFromStoredSettings) {
    TestEngine t;
    HeadMountedView& view = Viewer(t.engine());
    EXPECT_EQ(view.profile().name, "wide");
    EXPECT_FLOAT_EQ(view.profile().k1, 0.34f);
    t->settings().SetString("ViewerProfile", "narrow");
    t->settings().SetFloat("ViewerIpdMm", 58);
    t->settings().SetFloat("ViewerScreenWidthMm", 120);
    view.ReadSettings(t.engine());
    EXPECT_EQ(view.profile().name, "narrow");
    EXPECT_FLOAT_EQ(view.profile().fieldOfView, 40);
    EXPECT_NEAR(view.profile().ipd, 0.058f, 1e-6f);
    EXPECT_NEAR(view.profile().screenWidth, 0.120f, 1e-6f);
    t->settings().SetString("ViewerProfile", "goggles");
    t->settings().SetFloat("ViewerIpdMm", 640);  // a typo: ignored
    view.ReadSettings(t.engine());
    EXPECT_EQ(view.profile().name, "narrow");
    EXPECT_NEAR(view.profile().ipd, 0.058f, 1e-6f);
    EXPECT_TRUE(t.log().Contains("Viewer profile 'goggles' is not known"));
}

TEST(LensCorrection, MeshShowsThePictureCentreAtTheLensCentreAndBendsTheEdges) {
    for (const ViewerProfile& p : ViewerProfiles()) {
        // Undistorting and then distorting must give the radius back, from the lens centre at 0
        // out to 1.2.
        for (float r : {0.0f, 0.3f, 0.8f, 1.2f}) EXPECT_NEAR(LensDistort(p, LensUndistort(p, r)), r, 1e-5f);
        for (int eye = 0; eye < 2; ++eye) {
            std::vector<DistortionVertex> v;
            std::vector<unsigned> idx;
            BuildDistortionMesh(p, eye, 40, v, idx);
            // A grid of 40 by 40 cells has 41 vertices along each side, and each cell is two
            // triangles, so six indices.
            ASSERT_EQ(v.size(), 41u * 41u);
            ASSERT_EQ(idx.size(), 40u * 40u * 6u);
            // Each eye's mesh covers its own half of the window.
            for (const auto& d : v) {
                EXPECT_GE(d.position.x, eye == 0 ? -1.0f : -1e-6f);
                EXPECT_LE(d.position.x, eye == 0 ? 1e-6f : 1.0f);
            }
            // The picture's centre lands where the lens centre is; farther out, barrel
            // distortion pulls picture points in (uv moves faster than position).
            const float lensX = (0.5f + (eye == 0 ? -0.5f : 0.5f) * p.interLensDistance / p.screenWidth) * 2 - 1;
            const DistortionVertex* nearest = &v[0];
            for (const auto& d : v)
                if (std::abs(d.position.x - lensX) + std::abs(d.position.y) <
                    std::abs(nearest->position.x - lensX) + std::abs(nearest->position.y))
                    nearest = &d;
            EXPECT_NEAR(nearest->uv.x, 0.5f, 0.04f) << p.name << " eye " << eye;
            EXPECT_NEAR(nearest->uv.y, 0.5f, 0.04f);
            // Vertex 0 starts the first row and vertex 40 ends it, so this takes the outer corner
            // of each eye's half. Changing the vertex order in BuildDistortionMesh would break
            // this choice.
            const DistortionVertex& corner = v[eye == 0 ? 0 : 40];
            const float du = std::abs(corner.uv.x - 0.5f), dx = std::abs(corner.position.x - lensX);
            EXPECT_GT(du / dx, std::abs(nearest->uv.x - 0.5f + 0.3f) / 1e9f);  // finite
            const float tanHalf = EyeTanHalfFov(p);
            // The window is 2 units wide in these coordinates, so half the screen width turns dx
            // into metres, and dividing by the lens distance gives the tangent of the angle. For
            // example, 0.5 on a 0.12 m screen is 0.03 m, or 0.75 at 0.04 m.
            const float screenTan = dx * p.screenWidth / 2 / p.screenToLensDistance;
            // Both sides are horizontal tangents after the lens. On the left, a uv offset of 0.5
            // equals tanHalf. On the right, the lens bends the full radius from its centre, and
            // multiplying by x over radius takes the horizontal part of the result.
            EXPECT_NEAR(du * 2 * tanHalf, LensDistort(p, std::hypot(screenTan, std::abs(corner.position.y) * p.screenHeight / 2 / p.screenToLensDistance)) * screenTan /
                                              std::hypot(screenTan, std::abs(corner.position.y) * p.screenHeight / 2 / p.screenToLensDistance), 1e-3f);
        }
    }
}

// The player is turned by 30 degrees so that the head's local and world angles differ. One frame
// is run before the tests begin; the head and tracker pointers belong to the scene in t.
class TrackerTest : public ::testing::Test {
protected:
    TrackerTest() {
        EXPECT_TRUE(t.LoadScene(R"({"objects": [{"name": "Player", "rotation": [0, 30, 0], "children": [
            {"name": "Head", "tag": "MainCamera", "components": [{"type": "HeadTracker"}]}]}]})"));
        t.Run(1);
        head = t.Find("Player/Head");
        tracker = head->GetComponent<HeadTracker>();
    }
    TestEngine t;
    GameObject* head = nullptr;
    HeadTracker* tracker = nullptr;
};

// The mouse turns the head 0.15 degrees per count, so 100 gives 15 and 40 gives 6, with positive
// pitch looking down. The later 10000 would be 1500 degrees and is held at 85.
TEST_F(TrackerTest, MouseAndKeysTurnTheHeadAndPitchStopsAtTheLimit) {
    HeadInput in;
    in.mouseDx = 100;  // 15 degrees right
    in.mouseDy = 40;   // 6 degrees down
    ApplyHeadTracking(t.engine(), in, 1 / 60.0f);
    EXPECT_NEAR(head->localEulerAngles().y, 15, 1e-3f);
    EXPECT_NEAR(head->localEulerAngles().x, 6, 1e-3f);
    EXPECT_NEAR(head->eulerAngles().y, 45, 1e-3f) << "the head turns inside the player's own turn";
    in.mouseDy = 10000;
    ApplyHeadTracking(t.engine(), in, 1 / 60.0f);
    EXPECT_NEAR(head->localEulerAngles().x, 85, 1e-3f);
    // A still head leaves a scripted turn alone.
    head->SetLocalRotation(EulerDegrees(0, -40, 0));
    // Empty input must not write back an angle the tracker remembers from before; -40 reads as
    // 320. The key turn below starts from this scripted angle too.
    ApplyHeadTracking(t.engine(), HeadInput{}, 1 / 60.0f);
    EXPECT_NEAR(ToEulerDegrees(head->localRotation()).y, 320, 1e-3f);
    // Held arrow keys turn at keySpeed.
    t->input.Press("Left");
    // This frame lets the engine take in the key press. The turn comes from the call after it: 0.5
    // s at 90 degrees a second takes 320 to 275.
    t.Run(1);
    ApplyHeadTracking(t.engine(), HeadInput{}, 0.5f);
    EXPECT_NEAR(ToEulerDegrees(head->localRotation()).y, 275, 1e-2f);
}

TEST_F(TrackerTest, RecentreResetsYawOnlyEvenWithTheHeadTilted) {
    head->SetLocalRotation(EulerDegrees(70, 120, 0));
    EXPECT_NEAR(HeadingDegrees(head->localRotation()), 120, 1e-2f);
    // Half a degree from straight up, the view direction has a horizontal part of only about
    // 0.009, so the heading is allowed a wider error.
    head->SetLocalRotation(EulerDegrees(-89.5f, -60, 0));
    EXPECT_NEAR(HeadingDegrees(head->localRotation()), -60, 0.1f) << "looking almost straight up";
    head->SetLocalRotation(EulerDegrees(70, 120, 0));
    tracker->Recenter();
    ApplyHeadTracking(t.engine(), HeadInput{}, 1 / 60.0f);
    const Quat q = head->localRotation();
    EXPECT_NEAR(HeadingDegrees(q), 0, 1e-2f);
    EXPECT_NEAR(ToEulerDegrees(q).x, 70, 1e-2f);
}

TEST_F(TrackerTest, GyroscopeFusionHoldsPitchAndKeepsYawDriftLow) {
    const float dt = 0.01f;
    // A level sensor at rest reads gravity as an upward acceleration along y.
    const Vec3 level(0, 9.81f, 0);
    // A turn of 90 degrees to the right in one second, then a still head with a biased sensor.
    for (int i = 0; i < 100; ++i) tracker->AddGyro(Vec3(0, glm::radians(90.0f), 0), level, dt);
    tracker->Apply(dt);
    EXPECT_NEAR(tracker->yaw(), 90, 2.0f);
    EXPECT_NEAR(tracker->pitch(), 0, 1.0f);
    // Yaw starts again from zero, so what is read after the minute is drift alone.
    tracker->Recenter();
    const Vec3 bias(0.004f, 0.01f, -0.003f);  // rad/s: 0.57 deg/s of yaw drift uncorrected
    // Uncorrected, 0.01 rad/s over 60 s is about 34 degrees of yaw, and 0.004 is about 14 of
    // pitch. Gravity can correct pitch, but a turn about the vertical does not change its reading,
    // so yaw depends on the learned bias.
    for (int i = 0; i < 6000; ++i) tracker->AddGyro(bias, level, dt);  // one minute
    tracker->Apply(dt);
    EXPECT_LT(std::abs(tracker->yaw()), 3.0f) << "34 degrees without bias learning";
    EXPECT_LT(std::abs(tracker->pitch()), 0.5f) << "gravity holds pitch";
    EXPECT_NEAR(tracker->gyroBias().y, bias.y, 0.002f);
    // Gravity pulls a wrong pitch back: the sensor says the head is level.
    tracker->AddGyro(Vec3(glm::radians(2000.0f), 0, 0), level, 0.01f);  // a jolt of 20 degrees
    // Three seconds of level readings have to bring the 20 degrees under 1. The same bias goes on,
    // so the estimate learned above still fits.
    for (int i = 0; i < 300; ++i) tracker->AddGyro(bias, level, dt);
    tracker->Apply(dt);
    EXPECT_LT(std::abs(tracker->pitch()), 1.0f);
}

}  // namespace
