#include "platform/services/App.h"

#include <spawn.h>
#include <sys/wait.h>

#include "platform/base/Log.h"

extern char** environ;

namespace vr {

static bool IsWebAddress(std::string_view url) {
    auto starts = [&](std::string_view p) { return url.size() > p.size() && url.substr(0, p.size()) == p; };
    if (!starts("http://") && !starts("https://")) return false;
    // A control character could end the address early in the opener; refuse rather than guess.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

bool App::OpenURL(std::string_view url) {
    if (!IsWebAddress(url)) {
        log_.Write(fmt::format("OpenURL: not a web address, not opened: {}", url));
        return false;
    }
    opened_.emplace_back(url);
    if (!launchBrowser) return true;
    std::string arg(url);
    char* argv[] = {const_cast<char*>("xdg-open"), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        log_.Write("OpenURL: xdg-open could not be started");
        return false;
    }
    // Reap it when it ends without blocking the frame: xdg-open returns quickly.
    int status = 0;
    waitpid(pid, &status, WNOHANG);
    return true;
}

}  // namespace vr
