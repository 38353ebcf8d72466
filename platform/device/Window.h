#pragma once
// The desktop build's window and its devices: an SDL2 window with an OpenGL 3.3 core context,
// the keyboard, the mouse (relative mode, for turning the head) and the motion sensors of a
// device that has them (gyroscope and accelerometer). Another platform replaces this folder.
//
// Events are gathered by PollEvents between frames; the caller hands them to the engine at the
// frame's input moment. Sensor readings come in head axes (x right, y up, z ahead), already
// turned from the phone's own axes for a phone lying on its side in the viewer.

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Math.h"

namespace vr {

struct WindowOptions {
    std::string title = "vrshooter";
    int width = 1280, height = 720;  // pixels (at least 64)
    bool fullscreen = false;
};

// What came from the devices since the last PollEvents.
struct WindowEvents {
    bool quit = false;     // the window was closed or Escape pressed
    bool resized = false;  // the drawable size changed (DrawableSize has the new one)
    bool focused = true;   // the window has the keyboard focus (kept across polls)
    struct Key {
        std::string name;  // SDL's key name: "A", "Left", "Return"...
        bool down;
    };
    std::vector<Key> keys;           // in order, without auto-repeat
    float mouseDx = 0, mouseDy = 0;  // pixels of relative mouse motion
    // One gyroscope sample: rates in radians per second about the head's axes, the latest
    // gravity in m/s^2, and the seconds since the previous sample (0 for the first).
    struct GyroSample {
        Vec3 rate;
        Vec3 accel;
        float dt;
    };
    std::vector<GyroSample> gyro;
    Vec3 accel{0, 9.81f, 0};  // the latest gravity reading (kept across polls)
};

class Window {
public:
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Starts the video and event systems. False, with the reason, when there is no display to
    // open a window on (also when only SDL's offscreen or dummy drivers are available).
    bool StartDisplay(std::string& error);
    // Opens the window with a GL 3.3 core context made current, swap interval 1, the sensors
    // and relative mouse mode. False, with the reason, when no such window can be had.
    bool Open(const WindowOptions& options, std::string& error);
    // The size of the GL drawable in pixels (differs from the window's on high-DPI screens).
    void DrawableSize(int& width, int& height) const;
    // Reads every pending event into `events` (its lists start empty; `accel` carries over).
    void PollEvents(WindowEvents& events);
    // Shows the frame drawn into the window's framebuffer.
    void Present();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vr
