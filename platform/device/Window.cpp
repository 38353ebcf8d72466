#include "platform/device/Window.h"

#include <SDL.h>

#include <algorithm>

namespace vr {

namespace {

// The phone lies on its side in the viewer, top to the left. Its sensor axes (x right, y up,
// z out of the screen in portrait, right-handed) become the head's (x right, y up, z ahead,
// left-handed): device x points up, device y to the left, device z back at the eyes. Rates are
// turned with the opposite sign because the two frames differ in handedness.
Vec3 DeviceToHead(const float* v, bool rate) {
    const Vec3 head(-v[1], v[0], -v[2]);
    return rate ? -head : head;
}

}  // namespace

struct Window::Impl {
    bool started = false;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::vector<SDL_Sensor*> sensors;
    Uint64 lastGyro = 0;
};

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
    for (SDL_Sensor* s : impl_->sensors) SDL_SensorClose(s);
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (impl_->started) SDL_Quit();
}

bool Window::StartDisplay(std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display to open a window on (") + SDL_GetError() + ")";
        return false;
    }
    impl_->started = true;
    // Without a display SDL falls back to drivers that draw nowhere: that is no window either.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        error = "no display to open a window on (only SDL's '" + driver + "' video driver is available)";
        return false;
    }
    SDL_InitSubSystem(SDL_INIT_SENSOR);  // phones only; a desktop simply has no sensors
    return true;
}

bool Window::Open(const WindowOptions& o, std::string& error) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (o.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    impl_->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     std::max(64, o.width), std::max(64, o.height), flags);
    impl_->context = impl_->window ? SDL_GL_CreateContext(impl_->window) : nullptr;
    if (!impl_->context) {
        error = std::string("no GL 3.3 window (") + SDL_GetError() + ")";
        return false;
    }
    SDL_GL_SetSwapInterval(1);
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        const SDL_SensorType type = SDL_SensorGetDeviceType(i);
        if (type == SDL_SENSOR_GYRO || type == SDL_SENSOR_ACCEL)
            if (SDL_Sensor* s = SDL_SensorOpen(i)) impl_->sensors.push_back(s);
    }
    SDL_SetRelativeMouseMode(SDL_TRUE);
    return true;
}

void Window::DrawableSize(int& width, int& height) const {
    width = height = 0;
    if (impl_->window) SDL_GL_GetDrawableSize(impl_->window, &width, &height);
}

void Window::PollEvents(WindowEvents& events) {
    events.quit = events.resized = false;
    events.keys.clear();
    events.gyro.clear();
    events.mouseDx = events.mouseDy = 0;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: events.quit = true; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (ev.key.repeat) break;
                if (ev.key.keysym.sym == SDLK_ESCAPE && ev.type == SDL_KEYDOWN) events.quit = true;
                events.keys.push_back({SDL_GetKeyName(ev.key.keysym.sym), ev.type == SDL_KEYDOWN});
                break;
            case SDL_MOUSEMOTION:
                events.mouseDx += static_cast<float>(ev.motion.xrel);
                events.mouseDy += static_cast<float>(ev.motion.yrel);
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) events.resized = true;
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) events.focused = false;
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) events.focused = true;
                break;
            case SDL_SENSORUPDATE: {
                SDL_Sensor* s = SDL_SensorFromInstanceID(ev.sensor.which);
                if (!s) break;
                if (SDL_SensorGetType(s) == SDL_SENSOR_ACCEL) {
                    events.accel = DeviceToHead(ev.sensor.data, false);
                } else {
                    const Uint64 now = SDL_GetPerformanceCounter();
                    const float dt =
                        impl_->lastGyro ? float(now - impl_->lastGyro) / float(SDL_GetPerformanceFrequency()) : 0;
                    impl_->lastGyro = now;
                    // Several samples may come per frame: each is kept as it came.
                    events.gyro.push_back({DeviceToHead(ev.sensor.data, true), events.accel, dt});
                }
                break;
            }
            default: break;
        }
    }
}

void Window::Present() {
    if (impl_->window) SDL_GL_SwapWindow(impl_->window);
}

}  // namespace vr
