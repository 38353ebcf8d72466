#pragma once
// A GL context with no display and no X server, for screenshots, tests and benchmarks: EGL on
// Mesa's surfaceless platform, GL 3.3 core, drawing into a framebuffer of its own. On a machine
// without a GPU Mesa renders in software (llvmpipe).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vr {

class OffscreenGl {
public:
    OffscreenGl() = default;
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    // Makes the context current with a `width` x `height` framebuffer (1..8192). False, with the
    // reason (which packages are missing, say), when no context can be had.
    bool Create(int width, int height, std::string& error);
    bool ready() const { return context_ != nullptr; }
    unsigned framebuffer() const { return fbo_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The framebuffer's pixels, RGBA, top row first (as pictures are stored).
    std::vector<uint8_t> ReadPixels() const;

private:
    void* display_ = nullptr;
    void* context_ = nullptr;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

class Engine;
class GlRenderer;

// An engine's scene drawn offscreen on demand: a context, a GL renderer attached to the engine
// (only drawing when asked, so frames run at headless speed), and the pixels read back.
class OffscreenView {
public:
    OffscreenView();
    ~OffscreenView();
    // False, with the reason, when no GL context can be made.
    bool Start(Engine& engine, int width, int height, std::string& error);
    // Draws the running scene as it stands now (the last frame's labels included); RGBA, top row first.
    std::vector<uint8_t> Draw();
    // Draws and waits for the GPU to finish, reading nothing back (benchmarks).
    void DrawAndWait();
    GlRenderer* renderer() const { return renderer_.get(); }
    const OffscreenGl& gl() const { return gl_; }

private:
    OffscreenGl gl_;
    std::unique_ptr<GlRenderer> renderer_;
    Engine* engine_ = nullptr;
};

// Writes RGBA pixels (top row first) as a PNG file. False with the reason.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace vr
