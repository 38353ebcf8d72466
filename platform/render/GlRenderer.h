#pragma once
// The GL renderer of `play` and `screenshot`: draws the drawing camera's view of a scene (mono,
// or both eyes with lens correction in stereo), its transparent things back to front, particle
// billboards, 3D texts, the gaze marker, the screen overlay and the frame's labels.
//
// OpenGL 3.3 core, written to stay close to OpenGL ES 3.0 (no fixed pipeline, no geometry
// shaders, no texture formats outside ES 3.0), so it can follow the game to a phone. The caller
// makes the context current and says where frames go (SetTarget); nothing here opens windows.
//
// Costs per frame: one draw call per mesh per eye, one per batch of texts, sprites and
// particles sharing a texture; plus two lens-correction draws in stereo. Buffers are reused:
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
