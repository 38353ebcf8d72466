/*
 * Draws an engine's scene with no window and hands the result back as pixels or a PNG. OffscreenGl
 * owns the EGL context and the framebuffer; OffscreenView puts a GlRenderer on top and registers
 * it with the engine. Start has to succeed before drawing gives anything, and teardown runs in
 * reverse, renderer before context, because GL deletes need the context current. The engine must
 * outlive the view, whose destructor reaches into it.
 */
#include "platform/render/OffscreenGl.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>

#include <stb_image_write.h>

#include "platform/render/GlRenderer.h"
#include "platform/scene/Engine.h"

namespace vr {

OffscreenGl::~OffscreenGl() {
    if (!context_) return;
    auto dpy = static_cast<EGLDisplay>(display_);
    // GL names go first, while their context is current. The context is then released before it is
    // destroyed, since EGL only defers the destruction of a current one.
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(dpy, static_cast<EGLContext>(context_));
    // The display stays open for the rest of the run: the next context reuses it, and the
    // driver stays loaded (unloading and reloading Mesa's driver costs and leaks each time).
}

bool OffscreenGl::Create(int width, int height, std::string& error) {
    // The cap also keeps byte counts small: 8192 x 8192 x 4 is 268435456, which still fits an int.
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels cannot be made (1..8192 each way)";
        return false;
    }
    const char* hint = " (scripts/setup installs libegl-mesa0 and libgl1-mesa-dri)";
    // Asked without a display because this is a client extension, known before any display exists.
    // The call below depends on it.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        error = std::string("EGL has no surfaceless platform") + hint;
        return false;
    }
    EGLDisplay dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) {
        error = std::string("EGL could not open the surfaceless display") + hint;
        return false;
    }
    // EGL's default API is OpenGL ES, so without this the context request below would not mean
    // desktop GL.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL has no desktop OpenGL";
        eglTerminate(dpy);
        return false;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(dpy, configAttribs, &config, 1, &count);
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    // Finding no config is not fatal: drawing goes to our own framebuffer, never to an EGL
    // surface, so the context can be made without one.
    EGLContext ctx = eglCreateContext(dpy, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        error = std::string("EGL could not make a GL 3.3 core context") + hint;
        if (ctx != EGL_NO_CONTEXT) eglDestroyContext(dpy, ctx);
        eglTerminate(dpy);
        return false;
    }
    // Stored only once the context is current: earlier failures clean up after themselves and
    // leave the object empty, later ones leave the cleanup to the destructor.
    display_ = dpy;
    context_ = ctx;
    width_ = width;
    height_ = height;
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the offscreen framebuffer is incomplete";
        return false;
    }
    return true;
}

std::vector<uint8_t> OffscreenGl::ReadPixels() const {
    // Before Create both sizes are 0, so the early return below gives an empty vector.
    std::vector<uint8_t> rows(static_cast<size_t>(width_) * height_ * 4);
    if (!context_) return rows;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads bottom row first.
    std::vector<uint8_t> out(rows.size());
    const size_t stride = static_cast<size_t>(width_) * 4;
    // Flips the picture: with height 3, output row 0 comes from GL row 2, row 1 from 1 and row 2
    // from 0.
    for (int y = 0; y < height_; ++y)
        std::copy_n(rows.data() + (height_ - 1 - y) * stride, stride, out.data() + y * stride);
    return out;
}

OffscreenView::OffscreenView() = default;

OffscreenView::~OffscreenView() {
    // Clears the engine's pointer only if it is still ours, so a renderer attached since then
    // stays in place.
    if (engine_ && Rendering(*engine_).renderer == renderer_.get()) Rendering(*engine_).renderer = nullptr;
    renderer_.reset();  // GL objects go while the context is still current
}

bool OffscreenView::Start(Engine& engine, int width, int height, std::string& error) {
    if (!gl_.Create(width, height, error)) return false;
    renderer_ = std::make_unique<GlRenderer>(engine);
    // engine_ is still null here, so after a failure Draw returns nothing and the destructor
    // leaves the engine alone.
    if (!renderer_->Init(error)) {
        renderer_.reset();
        return false;
    }
    renderer_->SetTarget(gl_.framebuffer(), width, height);
    engine_ = &engine;
    // Overlay coordinates are pixels of this screen size, so it has to match the picture.
    engine.app.screenWidth = width;
    engine.app.screenHeight = height;
    RenderRuntime& rt = Rendering(engine);
    rt.renderer = renderer_.get();
    rt.drawEveryFrame = false;
    return true;
}

std::vector<uint8_t> OffscreenView::Draw() {
    if (!renderer_) return {};
    renderer_->DrawFrame(engine_->scene(), engine_->time.deltaTime);
    return gl_.ReadPixels();
}

void OffscreenView::DrawAndWait() {
    if (!renderer_) return;
    renderer_->DrawFrame(engine_->scene(), engine_->time.deltaTime);
    // GL only queues commands; without this wait a timing could miss work the GPU has yet to do.
    glFinish();
}

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
    // The PNG writer trusts the sizes it is given, so a short buffer would be read past its end.
    // 640 x 480 needs exactly 1228800 bytes.
    if (rgba.size() != static_cast<size_t>(width) * height * 4) {
        error = "picture size does not match its pixels";
        return false;
    }
    std::error_code ec;
    // A failure to make the folder is not reported here; it shows up as the failed write below.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (!stbi_write_png(file.string().c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "could not write " + file.string();
        return false;
    }
    return true;
}

}  // namespace vr
