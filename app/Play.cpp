// `vrshooter play`: the game in a window, in real time. SDL2 gives the window, the GL context,
// the keyboard, the mouse and (on a phone) the gyroscope; the engine runs one frame per
// displayed frame with the measured frame time.

#include <SDL.h>

#include <chrono>
#include <iostream>

#include "app/Presentation.h"
#include "platform/render/GlRenderer.h"
#include "platform/view/HeadMountedView.h"
#include "platform/view/HeadTracker.h"
#include "platform/audio/OpenAlOutput.h"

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

struct KeyEvent {
    std::string name;
    bool down;
};

}  // namespace

int RunPlay(const PlayOptions& o) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::cerr << "play: no display to open a window on (" << SDL_GetError() << ")\n";
        return 3;
    }
    // Without a display SDL falls back to drivers that draw nowhere: that is no window either.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        std::cerr << "play: no display to open a window on (only SDL's '" << driver << "' video driver is available)\n";
        SDL_Quit();
        return 3;
    }
    SDL_InitSubSystem(SDL_INIT_SENSOR);  // phones only; a desktop simply has no sensors

    EngineOptions eo;
    eo.assetsDir = o.assetsDir;
    eo.dataDir = o.dataDir;
    eo.seed = o.seed;
    int result = 0;
    {
        Engine engine(eo);
        // A player at the desk may follow a link the game opens; headless runs only record it.
        engine.app.launchBrowser = true;
        HeadMountedView& viewer = Viewer(engine);
        viewer.ReadSettings(engine);
        if (!o.viewer.empty() && !viewer.ChooseProfile(o.viewer)) {
            std::cerr << "play: no viewer profile '" << o.viewer << "' (wide, narrow)\n";
            SDL_Quit();
            return 2;
        }
        if (o.ipdMm > 0) viewer.SetIpd(o.ipdMm / 1000);
        viewer.Pin(o.stereo);

        bool loaded;
        if (!o.sceneFile.empty()) loaded = engine.LoadSceneFileNow(o.sceneFile);
        else if (!o.scene.empty()) loaded = engine.LoadSceneNow(o.scene);
        else if (!engine.assets().buildList().empty()) loaded = engine.LoadSceneNow(engine.assets().buildList().front());
        else {
            engine.log.Write("play: no scene given and the build list is empty");
            loaded = false;
        }
        if (!loaded) {
            SDL_Quit();
            return 2;
        }

        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                             (o.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        SDL_Window* window = SDL_CreateWindow("vrshooter", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              std::max(64, o.width), std::max(64, o.height), flags);
        SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context) {
            std::cerr << "play: no GL 3.3 window (" << SDL_GetError() << ")\n";
            if (window) SDL_DestroyWindow(window);
            SDL_Quit();
            return 3;
        }
        SDL_GL_SetSwapInterval(1);

        {
            GlRenderer renderer(engine);
            std::string error;
            if (!renderer.Init(error)) {
                std::cerr << "play: " << error << "\n";
                result = 3;
            } else {
                engine.log.Write("GL: " + renderer.Describe());
                auto resize = [&] {
                    int w = 0, h = 0;
                    SDL_GL_GetDrawableSize(window, &w, &h);
                    renderer.SetTarget(0, w, h);
                    engine.app.screenWidth = w;
                    engine.app.screenHeight = h;
                };
                resize();
                PresentationRuntime& rt = Presentation(engine);
                rt.renderer = &renderer;
                rt.drawEveryFrame = true;
                OpenAlOutput audio;
                if (audio.Open(error)) rt.audio = &audio;
                else engine.log.Write("Sound: " + error + "; playing silent");

                std::vector<SDL_Sensor*> sensors;
                for (int i = 0; i < SDL_NumSensors(); ++i) {
                    const SDL_SensorType type = SDL_SensorGetDeviceType(i);
                    if (type == SDL_SENSOR_GYRO || type == SDL_SENSOR_ACCEL)
                        if (SDL_Sensor* s = SDL_SensorOpen(i)) sensors.push_back(s);
                }
                SDL_SetRelativeMouseMode(SDL_TRUE);

                // Events are gathered between frames and handed in at the frame's input moment.
                HeadInput head;
                Vec3 lastAccel(0, 9.81f, 0);
                Uint64 lastGyro = 0;
                std::vector<KeyEvent> keys;
                engine.inputHandlers.push_back([&](Engine& e) {
                    for (const KeyEvent& k : keys) {
                        if (k.down) e.input.Press(k.name);
                        else e.input.Release(k.name);
                    }
                    keys.clear();
                    ApplyHeadTracking(e, head, e.time.deltaTime);
                    head = HeadInput{};
                    head.accel = lastAccel;
                });

                using Clock = std::chrono::steady_clock;
                auto last = Clock::now();
                bool running = true;
                while (running) {
                    SDL_Event ev;
                    while (SDL_PollEvent(&ev)) {
                        switch (ev.type) {
                            case SDL_QUIT: running = false; break;
                            case SDL_KEYDOWN:
                            case SDL_KEYUP:
                                if (ev.key.repeat) break;
                                if (ev.key.keysym.sym == SDLK_ESCAPE && ev.type == SDL_KEYDOWN) running = false;
                                keys.push_back({SDL_GetKeyName(ev.key.keysym.sym), ev.type == SDL_KEYDOWN});
                                break;
                            case SDL_MOUSEMOTION:
                                head.mouseDx += static_cast<float>(ev.motion.xrel);
                                head.mouseDy += static_cast<float>(ev.motion.yrel);
                                break;
                            case SDL_WINDOWEVENT:
                                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resize();
                                break;
                            case SDL_SENSORUPDATE: {
                                SDL_Sensor* s = SDL_SensorFromInstanceID(ev.sensor.which);
                                if (!s) break;
                                if (SDL_SensorGetType(s) == SDL_SENSOR_ACCEL) {
                                    lastAccel = DeviceToHead(ev.sensor.data, false);
                                    head.accel = lastAccel;
                                } else {
                                    const Uint64 now = SDL_GetPerformanceCounter();
                                    const float dt = lastGyro ? float(now - lastGyro) / SDL_GetPerformanceFrequency() : 0;
                                    lastGyro = now;
                                    // Several samples may come per frame: feed each one as it is.
                                    for (HeadTracker* t : engine.scene().FindObjectsOfType<HeadTracker>())
                                        if (t->IsLive()) t->AddGyro(DeviceToHead(ev.sensor.data, true), lastAccel, dt);
                                }
                                break;
                            }
                            default: break;
                        }
                    }
                    const auto now = Clock::now();
                    const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 1e-4f, 0.1f);
                    last = now;
                    engine.Frame(dt);
                    SDL_GL_SwapWindow(window);
                    if (engine.app.quitRequested()) running = false;
                }
                for (SDL_Sensor* s : sensors) SDL_SensorClose(s);
                rt.audio = nullptr;
                rt.renderer = nullptr;
                engine.inputHandlers.clear();
                // The scene's renderers go before the GL objects they drew with.
            }
        }
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
    }
    SDL_Quit();
    return result;
}

}  // namespace vr
