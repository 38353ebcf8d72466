#pragma once
// The GL renderer of `play` and `screenshot`: draws the drawing camera's view of a scene (mono,
// or both eyes with lens correction in stereo), its transparent things back to front, particle
// billboards, 3D texts, the gaze marker, the screen overlay and the frame's labels.
//
// OpenGL 3.3 core, written to stay close to OpenGL ES 3.0 (no fixed pipeline, no geometry
// shaders, no texture formats outside ES 3.0), so it can follow the game to a phone. The caller
// makes the context current and says where frames go (SetTarget); nothing here opens windows.
//
// The look: lit surfaces are flat-shaded (one normal per face) with the scene's ambient light,
// the scene's sky fills what no surface covers, distance fog fades surfaces, texts, sprites and
// particles, and blob shadows lie under what carries one (SceneLook.h, BlobShadow.h). Every
// frame, mono or stereo, is drawn with 4 samples per pixel and resolved (the eyes' pictures and
// the lens pass too), fewer when GL offers fewer.
//
// Costs per frame: one draw call per mesh per eye, one per batch of texts, sprites and
// particles sharing a texture, one for the sky and one for all shadows per eye; plus two
// lens-correction draws in stereo, and one resolve per eye and per frame. Buffers are reused:
// drawing allocates nothing once the first frames have sized them.

#include <memory>
#include <string>
#include <vector>

#include "platform/render/RenderSystem.h"

namespace vr {

class Engine;
class Scene;

class GlRenderer : public Renderer {
public:
    explicit GlRenderer(Engine& engine);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Makes the shaders and built-in meshes; the GL context must be current. False, with the
    // reason, when the context cannot run them.
    bool Init(std::string& error);
    // Frames go to framebuffer `fbo` (0: the window) of `width` x `height` pixels.
    void SetTarget(unsigned fbo, int width, int height);

    void DrawFrame(Scene& scene, float dt) override;

    // Samples per pixel (default 4; 1 draws without multisampling). Clamped to what GL offers.
    void SetSamples(int samples);
    int samples() const;

    struct Stats {
        int drawCalls = 0;
        int meshes = 0;
    };
    const Stats& lastFrame() const { return stats_; }
    // "vendor, renderer, version" of the context (for logs and reports).
    std::string Describe() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Stats stats_;
};

}  // namespace vr
