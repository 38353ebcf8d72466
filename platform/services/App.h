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

    // Opens `url` in the desktop's browser. Only http:// and https:// addresses are handed on,
    // as one argument to the opener (xdg-open), never through a shell. Returns false and logs
    // why for anything else. With `launchBrowser` off (headless runs) the address is only recorded.
    bool OpenURL(std::string_view url);
    const std::vector<std::string>& openedUrls() const { return opened_; }
    bool launchBrowser = false;

    // The screen (or window) in pixels; the presentation layer keeps these current.
    int screenWidth = 1280;
    int screenHeight = 720;

private:
    Log& log_;
    bool quitRequested_ = false;
    std::vector<std::string> opened_;
};

}  // namespace vr
