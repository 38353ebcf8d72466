#pragma once
// The head-mounted viewer: the stereo mode switch, the viewer profile (lens spacing, field of
// view, lens distortion, screen size) and the lens-correction mesh.
//
// Stereo mode renders the drawing camera twice, one eye in each half of the screen, and bends
// each eye's picture with barrel distortion so that the viewer's lenses show it straight. The
// game switches the mode per scene (VrMode); `play --mono` / `--stereo` pin it for a run, after
// which the game's switch is remembered but has no effect.
//
// Profiles are built in, so no viewer code needs scanning: "wide" (64 mm between the lenses,
// 60 degrees from the lens centre to the edge of view, distortion 0.34 / 0.55) and "narrow"
// (60 mm, 40 degrees, 0.26 / 0.27). The stored settings choose and adjust them:
// "ViewerProfile" (string), "ViewerIpdMm", "ViewerScreenWidthMm", "ViewerScreenHeightMm" (floats).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"

namespace vr {

class Engine;

struct ViewerProfile {
    std::string name;
    float interLensDistance = 0.064f;    // metres between the lens centres
    float fieldOfView = 60;              // degrees from the lens centre to the edge of view
    float k1 = 0.34f, k2 = 0.55f;        // radial distortion r' = r (1 + k1 r^2 + k2 r^4), r in tan units
    float screenToLensDistance = 0.042f; // metres
    float ipd = 0.064f;                  // metres between the eyes (cameras), adjustable
    float screenWidth = 0.110f;          // metres, the phone's screen (landscape)
    float screenHeight = 0.062f;
};

// The built-in profiles, "wide" first (the default).
const std::vector<ViewerProfile>& ViewerProfiles();
const ViewerProfile* FindViewerProfile(std::string_view name);

class HeadMountedView {
public:
    // Stereo now: the pinned mode if any, else the game's last switch (off at start).
    bool stereo() const { return pinned_ ? *pinned_ : gameStereo_; }
    // The game's switch (VrMode, VRDorvin call this).
    void SetStereo(bool on) { gameStereo_ = on; }
    bool gameStereo() const { return gameStereo_; }
    // Pins the mode for the run (command line); nullopt gives the game's switch back.
    void Pin(std::optional<bool> mode) { pinned_ = mode; }

    const ViewerProfile& profile() const { return profile_; }
    // Chooses a built-in profile by name; false (the current one stays) when unknown.
    bool ChooseProfile(std::string_view name);
    void SetIpd(float metres) { if (metres > 0.03f && metres < 0.09f) profile_.ipd = metres; }
    void SetScreenSize(float widthMetres, float heightMetres);
    // Applies the "Viewer..." stored settings (unknown profile names are logged and ignored).
    void ReadSettings(Engine& engine);

private:
    bool gameStereo_ = false;
    std::optional<bool> pinned_;
    ViewerProfile profile_ = ViewerProfiles().front();
};

// The engine's viewer (made on first use, kept across scene loads).
HeadMountedView& Viewer(Engine& engine);

// --- Lens correction -------------------------------------------------------------------------

// The lens's radial distortion: the distorted radius for `r` (tan units), and its inverse (the
// screen radius whose distortion is `distorted`, by Newton's method; exact to 1e-6).
float LensDistort(const ViewerProfile& p, float r);
float LensUndistort(const ViewerProfile& p, float distorted);

// Half the tangent of each eye's field of view (the eye camera's frustum is symmetric, +-this).
float EyeTanHalfFov(const ViewerProfile& p);

// One vertex of an eye's correction mesh: where on the window it goes (-1..1 both axes, over
// the whole window) and which point of the eye's picture (0..1) it shows.
struct DistortionVertex {
    Vec2 position;
    Vec2 uv;
};
// The correction mesh of one eye (0 left, 1 right): a grid of `cells` x `cells` quads, as
// triangle-list indices into the vertices. Built once per profile; drawing it is one vertex
// pass per eye, cheap on a phone.
void BuildDistortionMesh(const ViewerProfile& p, int eye, int cells, std::vector<DistortionVertex>& vertices,
                         std::vector<unsigned>& indices);

}  // namespace vr
