#pragma once
// Services of the application around the game: quitting, opening a web address, the screen.

#include <string>
#include <string_view>
#include <vector>

namespace vr {

class Log;

class App {
public:
    explicit App(Log& log) : log_(log) {}

    // Asks the game to end after this frame.
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Opens `url` in the desktop's browser. Only http:// and https:// addresses (any case) are
    // handed on, as one argument to the `opener` program, never through a shell, which is waited
    // for in the background. Returns false and logs why for anything else. With `launchBrowser`
    // off (headless runs) the address is only recorded.
    bool OpenURL(std::string_view url);
    const std::vector<std::string>& openedUrls() const { return opened_; }
    bool launchBrowser = false;
    std::string opener = "xdg-open";

    // The screen (or window) in pixels; the presentation layer keeps these current.
    int screenWidth = 1280;
    int screenHeight = 720;

private:
    Log& log_;
    bool quitRequested_ = false;
    std::vector<std::string> opened_;
};

}  // namespace vr
