#include "platform/services/App.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <thread>

#include "platform/base/Log.h"

extern char** environ;

namespace vr {

static bool IsWebAddress(std::string_view url) {
    // Schemes are case-insensitive: "HTTPS://" is a web address too.
    auto starts = [&](std::string_view scheme) {
        if (url.size() <= scheme.size()) return false;
        for (size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    if (!starts("http://") && !starts("https://")) return false;
    // A control character could end the address early in the opener; refuse rather than guess.
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// The address as one log line: control characters (a newline would start a line of its own)
// are written as \xNN.
static std::string Printable(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) out += fmt::format("\\x{:02x}", c);
        else out += static_cast<char>(c);
    }
    return out;
}

bool App::OpenURL(std::string_view url) {
    if (!IsWebAddress(url)) {
        log_.Write(fmt::format("OpenURL: not a web address, not opened: {}", Printable(url)));
        return false;
    }
    opened_.emplace_back(url);
    if (!launchBrowser) return true;
    std::string program = opener, arg(url);
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        log_.Write(fmt::format("OpenURL: {} could not be started", Printable(program)));
        return false;
    }
    // The opener ends on its own once it has handed the address on; a thread waits for it so
    // that it does not stay behind as a zombie, and the frame never waits.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

}  // namespace vr
