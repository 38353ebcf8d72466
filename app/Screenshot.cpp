// `vrshooter screenshot`: the scene is run exactly as `sim` runs it (same script, seed, frames),
// then its final frame is drawn offscreen and written as PNG.

#include <cctype>
#include <iostream>

#include "app/Presentation.h"
#include "platform/render/OffscreenGl.h"
#include "platform/view/HeadMountedView.h"

namespace vr {

// Checks the output path and size before the run, so a bad option fails without simulating. The
// drawing happens in RunSim's callback, while its engine still exists.
int RunScreenshot(const ScreenshotOptions& options) {
    if (options.out.empty()) {
        std::cerr << "screenshot: --out FILE.png is required\n";
        return 2;
    }
    std::string extension = options.out.extension().string();
    // The cast to unsigned char matters: tolower is undefined for negative char values. It also
    // lets .PNG pass.
    for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (extension != ".png") {
        std::cerr << "screenshot: --out " << options.out << " must be a .png file (the picture is written as PNG)\n";
        return 2;
    }
    // A bare file name has no parent path and goes to the current folder.
    if (options.out.has_parent_path() && !std::filesystem::is_directory(options.out.parent_path())) {
        std::cerr << "screenshot: cannot write " << options.out << ": its folder does not exist\n";
        return 2;
    }
    if (options.width < 16 || options.height < 16 || options.width > 8192 || options.height > 8192) {
        std::cerr << "screenshot: --width and --height must be 16..8192\n";
        return 2;
    }
    // The callback returns nothing, so it reports its failure through this captured variable.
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
    // The run's own code wins. If RunSim stops early the callback never ran and result is still 0;
    // if a script expectation failed, the code is 1 even though the picture may have been written.
    return simResult != 0 ? simResult : result;
}

}  // namespace vr
