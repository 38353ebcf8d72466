/*
 * Holds the viewer's lens data and derives from it each eye's field of view and correction mesh. A
 * built-in profile is copied into the HeadMountedView and then adjusted by the stored settings.
 * Both eye functions work in tan units, that is metres on the screen divided by the screen-to-lens
 * distance, and take the profile as an argument, so a mesh built earlier does not follow a later
 * profile change.
 */
#include "platform/view/HeadMountedView.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/Engine.h"

namespace vr {

// Built on the first call and constant afterwards, so references and pointers into it stay valid.
// The order matters: a new HeadMountedView copies the front entry.
const std::vector<ViewerProfile>& ViewerProfiles() {
    static const std::vector<ViewerProfile> profiles = [] {
        ViewerProfile wide;
        wide.name = "wide";
        wide.interLensDistance = 0.064f;
        wide.fieldOfView = 60;
        wide.k1 = 0.34f;
        wide.k2 = 0.55f;
        wide.screenToLensDistance = 0.039f;
        ViewerProfile narrow;
        narrow.name = "narrow";
        narrow.interLensDistance = 0.060f;
        narrow.fieldOfView = 40;
        narrow.k1 = 0.26f;
        narrow.k2 = 0.27f;
        narrow.screenToLensDistance = 0.042f;
        narrow.ipd = 0.060f;
        return std::vector<ViewerProfile>{wide, narrow};
    }();
    return profiles;
}

const ViewerProfile* FindViewerProfile(std::string_view name) {
    for (const auto& p : ViewerProfiles())
        if (p.name == name) return &p;
    return nullptr;
}

bool HeadMountedView::ChooseProfile(std::string_view name) {
    const ViewerProfile* p = FindViewerProfile(name);
    if (!p) return false;
    // Copies the whole profile, so an eye distance or screen size set earlier is replaced by the
    // profile's own.
    profile_ = *p;
    return true;
}

void HeadMountedView::SetScreenSize(float w, float h) {
    // A phone screen: 5 to 25 cm wide. Anything else is a typo and keeps the current size.
    if (w > 0.05f && w < 0.25f && h > 0.03f && h < 0.2f) {
        profile_.screenWidth = w;
        profile_.screenHeight = h;
    }
}

// The profile must be chosen first, since choosing one would overwrite the eye distance and screen
// size applied below it.
void HeadMountedView::ReadSettings(Engine& engine) {
    Settings& s = engine.settings();
    if (s.HasKey("ViewerProfile")) {
        const std::string name = s.GetString("ViewerProfile");
        if (!ChooseProfile(name)) engine.log.Write("Viewer profile '" + name + "' is not known; using '" + profile_.name + "'");
    }
    if (s.HasKey("ViewerIpdMm")) SetIpd(s.GetFloat("ViewerIpdMm") / 1000);
    // SetScreenSize takes both sides or neither, so a side without a stored key is filled in from
    // the current profile.
    if (s.HasKey("ViewerScreenWidthMm") || s.HasKey("ViewerScreenHeightMm"))
        SetScreenSize(s.GetFloat("ViewerScreenWidthMm", profile_.screenWidth * 1000) / 1000,
                      s.GetFloat("ViewerScreenHeightMm", profile_.screenHeight * 1000) / 1000);
}

HeadMountedView& Viewer(Engine& engine) { return engine.Keep<HeadMountedView>(); }

float LensDistort(const ViewerProfile& p, float r) {
    const float r2 = r * r;
    return r * (1 + p.k1 * r2 + p.k2 * r2 * r2);
}

// Solves LensDistort(r) = distorted. With coefficients of zero or more the slope is at least 1, so
// the division holds, and starting at or above the root the steps come down to it. For "wide" and
// a distorted radius of 1 the first step goes from 1 to about 0.813.
float LensUndistort(const ViewerProfile& p, float distorted) {
    if (distorted <= 0) return 0;
    float r = distorted;
    for (int i = 0; i < 20; ++i) {
        const float r2 = r * r;
        const float f = r * (1 + p.k1 * r2 + p.k2 * r2 * r2) - distorted;
        const float df = 1 + 3 * p.k1 * r2 + 5 * p.k2 * r2 * r2;
        const float step = f / df;
        r -= step;
        if (std::abs(step) < 1e-7f) break;
    }
    return r;
}

// The eye's lens centre on the screen, in metres from the screen's bottom-left corner.
static Vec2 LensCentre(const ViewerProfile& p, int eye) {
    // With "wide" the centres lie 0.023 m and 0.087 m from the left edge of a 0.110 m screen.
    const float side = eye == 0 ? -1.0f : 1.0f;
    return {p.screenWidth * 0.5f + side * p.interLensDistance * 0.5f, p.screenHeight * 0.5f};
}

float EyeTanHalfFov(const ViewerProfile& p) {
    // The farthest corner of an eye's half of the screen, seen through the lens, or the lens's
    // own field of view, whichever is smaller: the picture covers no more than can be seen.
    const Vec2 c = LensCentre(p, 0);
    // The left eye alone is measured because the right half is its mirror image, with the same
    // distances.
    float farthest = 0;
    for (float x : {0.0f, p.screenWidth * 0.5f})
        for (float y : {0.0f, p.screenHeight}) farthest = std::max(farthest, glm::length(Vec2(x, y) - c));
    const float seen = LensDistort(p, farthest / p.screenToLensDistance);
    // For "wide" the far corner gives about 2.72 and the lens tan 60 = 1.73, so the lens limits
    // the picture. The clamp keeps the angle clear of 90 degrees, where the tangent blows up.
    return std::min(std::tan(glm::radians(std::clamp(p.fieldOfView, 10.0f, 80.0f))), seen);
}

void BuildDistortionMesh(const ViewerProfile& p, int eye, int cells, std::vector<DistortionVertex>& vertices,
                         std::vector<unsigned>& indices) {
    cells = std::clamp(cells, 2, 128);
    vertices.clear();
    indices.clear();
    const Vec2 c = LensCentre(p, eye);
    const float tanHalf = EyeTanHalfFov(p);
    const float x0 = eye == 0 ? 0 : p.screenWidth * 0.5f;
    // A grid over the eye's half of the screen: each vertex shows the picture point that the
    // lens bends to it.
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            const Vec2 m(x0 + p.screenWidth * 0.5f * i / cells, p.screenHeight * j / cells);
            const Vec2 s = (m - c) / p.screenToLensDistance;
            const float r = glm::length(s);
            // The mesh runs from screen to picture, so the forward distortion is enough and no
            // inverse is needed. A vertex exactly on the lens centre has r = 0 and skips the
            // division.
            const Vec2 seen = r > 0 ? s * (LensDistort(p, r) / r) : Vec2(0);
            DistortionVertex v;
            v.position = {m.x / p.screenWidth * 2 - 1, m.y / p.screenHeight * 2 - 1};
            // Maps -tanHalf..tanHalf to 0..1 with the lens centre at 0.5. Vertices beyond the
            // field of view get coordinates outside 0..1, which the drawing side must expect.
            v.uv = seen / (2 * tanHalf) + Vec2(0.5f);
            vertices.push_back(v);
        }
    }
    const unsigned row = static_cast<unsigned>(cells + 1);
    for (unsigned j = 0; j < static_cast<unsigned>(cells); ++j)
        for (unsigned i = 0; i < static_cast<unsigned>(cells); ++i) {
            const unsigned a = j * row + i, b = a + 1, d = a + row, e = d + 1;
            // Two triangles share the diagonal a-e, both counter-clockwise with y up. With 2 cells
            // a row has 3 vertices, and the first quad gives 0, 1, 4 and 0, 4, 3.
            indices.insert(indices.end(), {a, b, e, a, e, d});
        }
}

}  // namespace vr
