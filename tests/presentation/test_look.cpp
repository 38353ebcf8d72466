// The game's look, drawn with no display: the sky and the fog of a scene's render settings,
// blob shadows on the ground, built models from glTF files, and the smooth edges of multisampling
// in mono and stereo.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/render/GlRenderer.h"
#include "platform/render/Model.h"
#include "platform/render/OffscreenGl.h"
#include "platform/view/HeadMountedView.h"
#include "tests/presentation/PresentationFixtures.h"

using namespace vr;
using namespace vr::test;

namespace {

// A glTF file with its one buffer embedded: positions (3 floats each) and optional RGB colours.
std::string Gltf(const std::vector<float>& positions, const std::vector<float>& colours = {}, const std::string& uri = "") {
    // Positions come first and colours right behind them, the order that the byte offsets of the
    // buffer views below count on.
    std::string bytes(reinterpret_cast<const char*>(positions.data()), positions.size() * 4);
    bytes.append(reinterpret_cast<const char*>(colours.data()), colours.size() * 4);
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to an unsigned byte keeps a byte above 127 from turning negative and filling
        // the upper bits of n.
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        // Three bytes make 24 bits, written as four digits of 6 bits each. One triangle's
        // positions are 9 floats or 36 bytes, which become 48 digits.
        b64 += digits[(n >> 18) & 63];
        b64 += digits[(n >> 12) & 63];
        b64 += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        b64 += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    const size_t count = positions.size() / 3;
    std::string attributes = R"("POSITION": 0)";
    std::string accessors = R"({"bufferView": 0, "componentType": 5126, "count": )" + std::to_string(count) + R"(, "type": "VEC3"})";
    std::string views = R"({"buffer": 0, "byteOffset": 0, "byteLength": )" + std::to_string(positions.size() * 4) + "}";
    // The colours need their own accessor and view. For one triangle they start at byte 36, after
    // its 9 position floats.
    if (!colours.empty()) {
        attributes += R"(, "COLOR_0": 1)";
        accessors += R"(, {"bufferView": 1, "componentType": 5126, "count": )" + std::to_string(colours.size() / 3) + R"(, "type": "VEC3"})";
        views += R"(, {"buffer": 0, "byteOffset": )" + std::to_string(positions.size() * 4) + R"(, "byteLength": )" +
                 std::to_string(colours.size() * 4) + "}";
    }
    // The file has no index list, so the vertices form triangles in the order given. A `uri`
    // passed in takes the place of the embedded data, while the stated byteLength still counts the
    // real bytes.
    return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {)" + attributes + R"(}}]}],
        "accessors": [)" + accessors + R"(], "bufferViews": [)" + views + R"(],
        "buffers": [{"byteLength": )" + std::to_string(bytes.size()) + R"(, "uri": ")" +
           (uri.empty() ? "data:application/octet-stream;base64," + b64 : uri) + R"("}]})";
}

class LookTest : public DrawnSceneTest {
protected:
    // The unlit shader keeps lighting out of the pixels, so tests can compare them with plain
    // colours. Plain names no colour, which leaves a model's vertex colours to show.
    LookTest() {
        t.WriteAsset("materials/Red.json", R"({"shader": "unlit", "color": [1, 0, 0]})");
        t.WriteAsset("materials/White.json", R"({"shader": "unlit", "color": [1, 1, 1]})");
        t.WriteAsset("materials/Plain.json", R"({"shader": "unlit"})");
    }
    // Pixels of the row `y` between x0 and x1 that are neither of the two colours given.
    int Blended(int y, int x0, int x1, Pixel a, Pixel b) const {
        // Counts pixels that are a mix of both colours, as smoothing leaves along an edge. x1
        // itself is not included, so two halves of a picture can be counted without overlap.
        int n = 0;
        for (int x = x0; x < x1; ++x) n += !At(x, y).Near(a, 8) && !At(x, y).Near(b, 8);
        return n;
    }
};

TEST_F(LookTest, SkyFillsWhatNoSurfaceCoversAndFogSwallowsFarSurfaces) {
    // The camera's background is white, so a sky that was not drawn would match neither the blue
    // nor the green expected below. Horizon and fog share one colour to let them meet without a
    // seam.
    ASSERT_TRUE(t.LoadScene(R"({"settings": {"render": {
            "sky": {"top": [0, 0, 1], "horizon": [0, 1, 0], "bottom": [0, 0, 0]},
            "fog": {"color": [0, 1, 0], "start": 10, "end": 40}}},
        "objects": [
        {"name": "Head", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {"fieldOfView": 90, "backgroundColor": [1, 1, 1, 1]}}]},
        {"name": "Near", "position": [-1.5, 0, 5], "components": [{"type": "MeshRenderer", "fields": {"material": "materials/Red.json"}}]},
        {"name": "Middle", "position": [0, 0, 25], "scale": [5, 5, 5], "components": [{"type": "MeshRenderer", "fields": {"material": "materials/Red.json"}}]},
        {"name": "Far", "position": [30, 0, 60], "scale": [12, 12, 12], "components": [{"type": "MeshRenderer", "fields": {"material": "materials/Red.json"}}]}]})"));
    t.Run(1);
    ASSERT_TRUE(Start(200, 100));
    Draw();
    EXPECT_TRUE(At(100, 2).Near({0, 30, 230}, 40)) << "near the top of the view the sky is the top colour";
    EXPECT_TRUE(At(2, 50).Near({0, 255, 0}, 6)) << "at the horizon the sky meets the fog";
    // The near box's front stands at 4.5, before the fog starts at 10. The middle box is centred
    // at 25, halfway from 10 to 40, but its visible front is at 22.5, about 0.42 of the way, hence
    // the wide tolerance on its colour.
    const Pixel nearBox = At(85, 50), middle = At(100, 50), far = At(172, 50);
    EXPECT_TRUE(nearBox.Near({255, 0, 0}, 4)) << "within the fog's start a surface keeps its colour";
    EXPECT_TRUE(middle.Near({128, 128, 0}, 40)) << middle.r << " " << middle.g << ": halfway into the fog, half its colour";
    EXPECT_TRUE(far.Near({0, 255, 0}, 4)) << "beyond the fog's end only the fog";
}

TEST_F(LookTest, WrongRenderSettingsAreLoggedAndKeepTheirDefaults) {
    struct Case {
        const char* settings;
        const char* logged;
    };
    // One case for each kind of mistake: a wrong type for a number, a list in place of an object,
    // a colour component out of range, and two values that are fine alone but not together.
    for (const Case& c : {Case{R"({"fog": {"end": "far"}})", "settings/render/fog/end must be a number from 0.01 to 100000"},
                          Case{R"({"sky": [1, 2]})", "settings/render/sky must be an object"},
                          Case{R"({"ambient": {"sky": [2, 0, 0]}})", "settings/render/ambient/sky must be a colour"},
                          Case{R"({"fog": {"start": 50, "end": 20}})", "settings/render/fog/end (20) must lie beyond its start (50)"}}) {
        // The load itself must succeed: a wrong render setting is logged with its path and does
        // not stop the scene.
        ASSERT_TRUE(t.LoadScene(std::string(R"({"settings": {"render": )") + c.settings + R"(}, "objects": []})")) << c.settings;
        t.Run(1);
        EXPECT_TRUE(t.log().Contains(c.logged)) << c.settings;
    }
}

TEST_F(LookTest, BlobShadowDarkensTheGroundBelowItsObjectWithinReach) {
    // The camera looks straight down from 6 above. The ground is 1 thick and centred at -0.5, so
    // its top lies at 0, level with the figure, and the shadow starts at full strength.
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Head", "tag": "MainCamera", "position": [0, 6, 0], "rotation": [90, 0, 0], "components": [{"type": "Camera"}]},
        {"name": "Ground", "position": [0, -0.5, 0], "scale": [20, 1, 20], "components": [{"type": "MeshRenderer", "fields": {"material": "materials/White.json"}}]},
        {"name": "Figure", "position": [0, 0, 0], "components": [{"type": "BlobShadow", "fields": {"size": [2, 2], "opacity": 0.6, "maxHeight": 4}}]}]})"));
    t.Run(1);
    ASSERT_TRUE(Start(100, 100));
    Draw();
    const Pixel under = At(50, 50), aside = At(5, 50);
    // White darkened by 60% is 255 * 0.4 = 102, which leaves some room below the limit of 130.
    EXPECT_LT(under.r, 130) << "60% dark at the centre";
    EXPECT_GT(aside.r, 250) << "the ground away from it";
    t.Find("Figure")->SetPosition({0, 2, 0});
    t.Run(1);
    Draw();
    // At height 2 of 4 the opacity falls to 0.3, so the pixel is about 255 * 0.7 = 178, well over
    // 40 brighter than the 102 before.
    EXPECT_GT(At(50, 50).r, under.r + 40) << "halfway up its reach, half as dark";
    EXPECT_LT(At(50, 50).r, 250);
    // Just above the reach of 4, where the ground must be as bright as if there were no figure.
    t.Find("Figure")->SetPosition({0, 4.5f, 0});
    t.Run(1);
    Draw();
    EXPECT_GT(At(50, 50).r, 250) << "beyond its reach, no shadow";
}

TEST_F(LookTest, ModelDrawsItsVertexColoursWithItsFrontFacesOnly) {
    // One triangle, counter-clockwise seen from +Z (glTF's front), red; and the same wound the
    // other way. The camera looks at the model's front: it stands turned towards the camera.
    const std::vector<float> front = {-1, -1, 0, 1, -1, 0, 0, 1, 0}, back = {-1, -1, 0, 0, 1, 0, 1, -1, 0};
    const std::vector<float> red = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    t.WriteAsset("models/Front.gltf", Gltf(front, red));
    t.WriteAsset("models/Back.gltf", Gltf(back, red));
    for (const char* model : {"models/Front.gltf", "models/Back.gltf"}) {
        // The half turn about y points the model's +Z side back at the camera, which looks along
        // +Z from the origin.
        ASSERT_TRUE(t.LoadScene(std::string(R"({"objects": [
            {"name": "Head", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {"backgroundColor": [1, 1, 1, 1]}}]},
            {"name": "Thing", "position": [0, 0, 3], "rotation": [0, 180, 0], "components": [
              {"type": "MeshRenderer", "fields": {"mesh": "Model", "model": ")") + model + R"(", "material": "materials/Plain.json"}}]}]})"));
        t.Run(1);
        // The second round loads a new scene but goes on with the renderer of the first, so it is
        // started only once.
        if (!view.renderer()) {
            ASSERT_TRUE(Start(80, 80));
        }
        // The pixel read below lies a little under the centre, where the triangle is wider than at
        // its tip.
        Draw();
        if (std::string(model) == "models/Front.gltf")
            EXPECT_TRUE(At(40, 45).Near({255, 0, 0}, 4)) << "the front face, in its vertex colour";
        else
            EXPECT_TRUE(At(40, 45).Near({255, 255, 255}, 4)) << "the back face is not drawn";
    }
}

TEST(ModelTest, FilesThatCouldReadOutsideThemselvesAreRefusedWithTheReason) {
    const std::vector<float> tri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::string pastTheEnd = Gltf(tri);
    const size_t at = pastTheEnd.find(R"("count": 3)");
    // Replaces the ten characters `"count": 3` and nothing else. The accessor now claims 300
    // vertices, 3600 bytes, while the buffer still holds 36.
    pastTheEnd.replace(at, 10, R"("count": 300)");
    // Valid JSON apart from its depth of 200 lists, so the limit on nesting is the only thing that
    // can refuse it.
    std::string deep = R"({"asset": {"version": "2.0"}, "extras": )" + std::string(200, '[') + std::string(200, ']') + "}";
    struct Case {
        std::string text;
        const char* reason;
    };
    for (const Case& c : {Case{Gltf(tri, {}, "../../secret.bin"), "outside file"},
                          Case{pastTheEnd, "reads past the end of its buffer"},
                          Case{deep, "nested more than 64 deep"},
                          Case{"{\"asset\": ", "not a glTF model we can read"}}) {
        std::string error;
        EXPECT_EQ(Model::FromGltfText(c.text, "models/Bad.gltf", error), nullptr) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the file's name.
        EXPECT_EQ(error.rfind("models/Bad.gltf: ", 0), 0u) << error;
    }
    // The same triangle left unaltered must load, which shows that the refusals above come from
    // the changes and not from the helper's file.
    std::string error;
    auto good = Model::FromGltfText(Gltf(tri), "models/Good.gltf", error);
    ASSERT_NE(good, nullptr) << error;
    EXPECT_EQ(good->indices.size(), 3u);
    // The file's x runs from 0 to 1. Mirrored it runs from -1 to 0, so the smallest and largest x
    // also change places.
    EXPECT_EQ(good->boundsMin, Vec3(-1, 0, 0)) << "x mirrored into the engine's axes";
    EXPECT_EQ(good->boundsMax, Vec3(0, 1, 0));
}

TEST_F(LookTest, EdgesAreSmoothInMonoAndInEachEye) {
    // The tilt of 20 degrees makes the cube's edges cut through pixels at a slant. Upright edges
    // could fall between pixels and show nothing to blend.
    ASSERT_TRUE(t.LoadScene(R"({"objects": [
        {"name": "Head", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {"backgroundColor": [1, 1, 1, 1]}}]},
        {"name": "Cube", "position": [0, 0, 3], "rotation": [0, 0, 20], "components": [{"type": "MeshRenderer", "fields": {"material": "materials/Red.json"}}]}]})"));
    t.Run(1);
    ASSERT_TRUE(Start(320, 180));
    // The thresholds below count on 4 samples being the setting at the start.
    ASSERT_EQ(view.renderer()->samples(), 4);
    const Pixel red{255, 0, 0}, white{255, 255, 255};
    // Adds up 100 rows, so a result over 100 means more than one blended pixel per row on average.
    auto blendedAcross = [&](int x0, int x1) {
        int n = 0;
        for (int y = 40; y < 140; ++y) n += Blended(y, x0, x1, red, white);
        return n;
    };
    Draw();
    EXPECT_GT(blendedAcross(0, 320), 100) << "the tilted cube's edges blend into the background";
    view.renderer()->SetSamples(1);
    Draw();
    EXPECT_LT(blendedAcross(0, 320), 10) << "without samples every pixel is one or the other";
    // The samples must be back at 4 before the stereo picture is drawn, or both eyes would show
    // hard edges.
    view.renderer()->SetSamples(4);
    Viewer(t.engine()).SetStereo(true);
    Draw();
    // In stereo each eye gets half of the 320 columns, the left one 0 to 159 and the right one 160
    // to 319. They are counted apart so that one smooth eye cannot make up for the other.
    EXPECT_GT(blendedAcross(0, 160), 50) << "left eye";
    EXPECT_GT(blendedAcross(160, 320), 50) << "right eye";
    Viewer(t.engine()).SetStereo(false);
}

}  // namespace
