// `vrshooter screenshot`: the scene is run exactly as `sim` runs it (same script, seed, frames),
// then its final frame is drawn offscreen and written as PNG.

#include <iostream>

#include "app/Presentation.h"
#include "platform/render/OffscreenGl.h"
#include "platform/view/HeadMountedView.h"

namespace vr {

int RunScreenshot(const ScreenshotOptions& options) {
    if (options.out.empty()) {
        std::cerr << "screenshot: --out FILE.png is required\n";
        return 2;
    }
    if (options.width < 16 || options.height < 16 || options.width > 8192 || options.height > 8192) {
        std::cerr << "screenshot: --width and --height must be 16..8192\n";
        return 2;
    }
    int result = 0;
    const int simResult = RunSim(options.sim, [&](Engine& engine) {
        HeadMountedView& viewer = Viewer(engine);
        viewer.ReadSettings(engine);
        if (!options.viewer.empty() && !viewer.ChooseProfile(options.viewer)) {
            std::cerr << "screenshot: no viewer profile '" << options.viewer << "' (wide, narrow)\n";
            result = 2;
            return;
        }
        viewer.Pin(options.stereo);
        OffscreenView view;
        std::string error;
        if (!view.Start(engine, options.width, options.height, error)) {
            std::cerr << "screenshot: " << error << "\n";
            result = 3;
            return;
        }
        const std::vector<uint8_t> pixels = view.Draw();
        if (!WritePng(options.out, options.width, options.height, pixels, error)) {
            std::cerr << "screenshot: " << error << "\n";
            result = 2;
            return;
        }
        engine.log.Write("Screenshot written to " + options.out.string());
    });
    return simResult != 0 ? simResult : result;
}

}  // namespace vr
