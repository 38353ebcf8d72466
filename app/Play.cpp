// `vrshooter play`: the game in a window, in real time. The device folder gives the window, the
// GL context, the keyboard, the mouse and (on a phone) the gyroscope; the engine runs one frame
// per displayed frame with the measured frame time.

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "app/Presentation.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/OpenAlOutput.h"
#include "platform/device/Window.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Overlay.h"
#include "platform/render/TextMesh.h"
#include "platform/view/HeadMountedView.h"
#include "platform/view/HeadTracker.h"

namespace vr {

std::string PlayControlsText() {
    return "Controls: move the mouse or hold the arrow keys to look around; R recentres the view; F switches\n"
           "between one view and a view per eye; Escape quits. Rest the gaze (the ring in the middle) on an\n"
           "enemy to fire, on an item, a button or a teleport point to use it. The game pauses while the\n"
           "window does not have the focus.";
}

namespace {

// The controls over the first seconds of play, and a note while the game is paused.
class DeskOverlay final : public OverlaySource {
public:
    static constexpr float kControlsSeconds = 8;
    float shownFor = 0;   // seconds of play so far
    bool paused = false;

    void PaintOverlay(OverlayPainter& painter, int screenWidth, int screenHeight) override {
        const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
        if (paused) {
            const Rect r{w * 0.2f, h * 0.42f, w * 0.6f, h * 0.16f};
            painter.FillRect(r, Color{0, 0, 0, 0.7f});
            painter.Text(nullptr, "Paused: click the window to go on", r, h * 0.045f, TextAnchor::MiddleCenter, Color{1, 1, 1, 1});
        } else if (shownFor < kControlsSeconds) {
            const float fade = std::min(1.0f, kControlsSeconds - shownFor);
            const Rect r{w * 0.05f, h * 0.72f, w * 0.9f, h * 0.22f};
            painter.FillRect(r, Color{0, 0, 0, 0.6f * fade});
            painter.Text(nullptr, PlayControlsText(), r, h * 0.03f, TextAnchor::MiddleCenter, Color{1, 1, 1, fade});
        }
    }
};

}  // namespace

int RunPlay(const PlayOptions& o) {
    Window window;
    std::string error;
    if (!window.StartDisplay(error)) {
        std::cerr << "play: " << error << "\n";
        return 3;
    }

    EngineOptions eo;
    eo.assetsDir = o.assetsDir;
    eo.dataDir = o.dataDir;
    eo.seed = o.seed;
    eo.device = o.device;
    eo.logToStderr = !o.quiet;
    eo.logHeader = "vrshooter play";
    Engine engine(eo);
    // A player at the desk may follow a link the game opens; headless runs only record it.
    engine.app.launchBrowser = true;
    HeadMountedView& viewer = Viewer(engine);
    viewer.ReadSettings(engine);
    if (!o.viewer.empty() && !viewer.ChooseProfile(o.viewer)) {
        std::cerr << "play: no viewer profile '" << o.viewer << "' (wide, narrow)\n";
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
    if (!loaded) return 2;

    if (!window.Open({"vrshooter", o.width, o.height, o.fullscreen}, error)) {
        std::cerr << "play: " << error << "\n";
        return 3;
    }
    // Declared after the window, so its GL objects go while the context is still there.
    GlRenderer renderer(engine);
    if (!renderer.Init(error)) {
        std::cerr << "play: " << error << "\n";
        return 3;
    }
    engine.log.Write("GL: " + renderer.Describe());
    auto resize = [&] {
        int w = 0, h = 0;
        window.DrawableSize(w, h);
        renderer.SetTarget(0, w, h);
        engine.app.screenWidth = w;
        engine.app.screenHeight = h;
    };
    resize();
    RenderRuntime& rendering = Rendering(engine);
    rendering.renderer = &renderer;
    rendering.drawEveryFrame = true;
    DeskOverlay desk;
    rendering.appOverlay = &desk;
    OpenAlOutput audio;
    if (audio.Open(error)) Audio(engine).output = &audio;
    else engine.log.Write("Sound: " + error + "; playing silent");

    // Events are gathered between frames and handed in at the frame's input moment.
    WindowEvents events;
    engine.inputHandlers.push_back([&](Engine& e) {
        for (const WindowEvents::Key& k : events.keys) {
            if (k.down) e.input.Press(k.name);
            else e.input.Release(k.name);
            if (k.down && k.name == "F") viewer.Pin(!viewer.stereo());
        }
        HeadInput head;
        head.mouseDx = events.mouseDx;
        head.mouseDy = events.mouseDy;
        head.accel = events.accel;
        ApplyHeadTracking(e, head, e.time.deltaTime);
    });

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    bool running = true;
    while (running) {
        window.PollEvents(events);
        if (events.quit) running = false;
        if (events.resized) resize();
        desk.paused = !events.focused;
        if (desk.paused) {
            // Nothing moves while the player is elsewhere; the picture keeps its pause note.
            renderer.DrawFrame(engine.scene(), 0);
            window.Present();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            last = Clock::now();
            continue;
        }
        // Several gyroscope samples may come per frame: each is fed as it came, to the trackers
        // the scene keeps a list of (no search of its objects per sample or per frame).
        for (const WindowEvents::GyroSample& g : events.gyro)
            for (HeadTracker* t : LiveHeadTrackers(engine))
                if (t->IsLive()) t->AddGyro(g.rate, g.accel, g.dt);
        const auto now = Clock::now();
        const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 1e-4f, 0.1f);
        last = now;
        desk.shownFor += dt;
        engine.Frame(dt);
        window.Present();
        if (engine.app.quitRequested()) running = false;
    }
    Audio(engine).output = nullptr;
    rendering.appOverlay = nullptr;
    rendering.renderer = nullptr;
    engine.inputHandlers.clear();
    return 0;
}

}  // namespace vr
