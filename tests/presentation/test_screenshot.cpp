// Drawing with no display (EGL, Mesa's software renderer): a red cube in front of the head camera
// in mono and in each eye of the stereo view, the blood overlay tinting the view, and a 3D text
// compared with its reference picture.

#include <gtest/gtest.h>

#include <cstdlib>


#include "platform/render/MeshRenderer.h"
#include "platform/render/OffscreenGl.h"
#include "platform/render/Texture.h"
#include "platform/view/HeadMountedView.h"
#include "tests/presentation/PresentationFixtures.h"

using namespace vr;
using namespace vr::test;

namespace {

class ScreenshotTest : public DrawnSceneTest {
protected:
    ScreenshotTest() {
        t.WriteAsset("materials/Red.json", R"({"shader": "unlit", "color": [1, 0, 0]})");
        t.WriteAsset("materials/Blood.json", R"({"shader": "unlit", "blend": "premultiplied", "color": [0, 0, 0, 0]})");
    }
    static bool IsRed(Pixel p) { return p.r > 200 && p.g < 40 && p.b < 40; }

    // The head camera looking along +Z at a red cube 3 m ahead, white behind it, with the
    // blood overlay in front of the camera.
    static constexpr const char* kCubeScene = R"({"objects": [
        {"name": "Head", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {"backgroundColor": [1, 1, 1, 1]}}],
         "children": [{"name": "Blood", "position": [0, 0, 0.1], "scale": [2, 2, 1], "components": [
            {"type": "MeshRenderer", "fields": {"mesh": "Quad", "material": "materials/Blood.json"}}]}]},
        {"name": "Cube", "position": [0, 0, 3], "components": [{"type": "MeshRenderer", "fields": {"material": "materials/Red.json"}}]}]})";
};

TEST_F(ScreenshotTest, RedCubeFillsTheCentreInMonoAndInEachEye) {
    ASSERT_TRUE(t.LoadScene(kCubeScene));
    t.Run(2);
    ASSERT_TRUE(Start(320, 180));
    Draw();
    EXPECT_TRUE(IsRed(At(160, 90)));
    const Pixel corner = At(5, 5);
    EXPECT_GT(corner.g, 200) << "the white background around the cube";

    Viewer(t.engine()).SetStereo(true);
    Draw();
    for (int eyeCentre : {80, 240}) {
        const Pixel p = At(eyeCentre, 90);
        EXPECT_TRUE(IsRed(p)) << "eye centre at x " << eyeCentre << ": " << p.r << " " << p.g << " " << p.b;
    }
    // Between the eyes, outside both lenses' pictures, the cube does not show.
    EXPECT_FALSE(IsRed(At(160, 5)));
    Viewer(t.engine()).SetStereo(false);
}

TEST_F(ScreenshotTest, BloodOverlayAtHalfHealthTintsTheViewHalfRed) {
    ASSERT_TRUE(t.LoadScene(kCubeScene));
    t.Run(1);
    ASSERT_TRUE(Start(160, 90));
    Draw();
    const Pixel clear = At(5, 5);
    EXPECT_GT(clear.g, 240) << "a transparent overlay leaves the view as it is";
    t.Get<MeshRenderer>("Head/Blood")->material().color = Color{0.5f, 0, 0, 0.5f};  // k = 1 - 50 / 100
    t.Run(1);
    Draw();
    const Pixel tinted = At(5, 5);
    EXPECT_NEAR(tinted.r, 255, 3);
    EXPECT_NEAR(tinted.g, 128, 3);
    EXPECT_NEAR(tinted.b, 128, 3);
    t.Get<MeshRenderer>("Head/Blood")->material().color = Color{1, 0, 0, 1};
    Draw();
    EXPECT_TRUE(IsRed(At(5, 5))) << "opaque red at no health";
}

TEST_F(ScreenshotTest, TextRendersLikeItsReferencePicture) {
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Head", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {"backgroundColor": [0, 0, 0, 1]}}]},
        {"name": "Score", "position": [0, 0, 2], "components": [{"type": "TextMesh", "fields": {
            "text": "HP: 150\nЗадание 3D", "characterSize": 0.5, "anchor": "MiddleCenter", "alignment": "Center",
            "color": [1, 1, 0.6, 1]}}]}]})"));
    t.Run(1);
    ASSERT_TRUE(Start(256, 128));
    Draw();
    const std::string reference = std::string(VR_TEST_DATA) + "/text_reference.png";
    if (std::getenv("VR_UPDATE_REFERENCE")) {
        std::string error;
        ASSERT_TRUE(WritePng(reference, width, height, pixels, error)) << error;
    }
    std::string error;
    auto picture = Texture::FromFile(reference, error);
    ASSERT_TRUE(picture) << error;
    ASSERT_EQ(picture->width, width);
    ASSERT_EQ(picture->height, height);
    const uint8_t* ref = picture->pixels.data();
    // Glyphs are there: enough lit pixels, and the same ones as in the reference.
    size_t lit = 0, differing = 0;
    double totalDifference = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        lit += pixels[i] > 128;
        const int d = std::abs(pixels[i] - ref[i]) + std::abs(pixels[i + 1] - ref[i + 1]) + std::abs(pixels[i + 2] - ref[i + 2]);
        totalDifference += d;
        differing += d > 96;
    }
    const size_t count = pixels.size() / 4;
    EXPECT_GT(lit, count / 50) << "the text drew too little";
    EXPECT_LT(lit, count / 3) << "the text drew boxes, not glyphs";
    EXPECT_LT(differing, count / 200) << "pixels unlike the reference";
    EXPECT_LT(totalDifference / count, 4.0) << "mean difference per pixel";
}

}  // namespace
