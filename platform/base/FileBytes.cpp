/*
 * Reads a file through POSIX calls and holds it to the limit twice: by the size fstat gives,
 * before memory is taken, and by the bytes that arrive, as a file may grow or have no size to
 * give. On failure `bytes` is left empty and `why` holds the reason.
 */
#include "platform/base/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace vr {

// The largest unit that divides the size exactly wins, so nothing is rounded: 2048 gives "2 KiB",
// 1536 gives "1536 bytes".
std::string SizeText(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return fmt::format("{} KiB", bytes >> 10);
    return fmt::format("{} bytes", bytes);
}

bool ReadFileBytes(const std::filesystem::path& file, size_t maxBytes, std::string& bytes, std::string& why) {
    bytes.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        why = "is a folder, not a file";
        return false;
    }
    // A regular file says its size; a device or a pipe is read until the limit.
    if (S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        why = "larger than " + SizeText(maxBytes);
        return false;
    }
    // The spare byte lets the last read report the end without growing the buffer: 100 bytes go
    // into 101, and the next read returns 0.
    bytes.resize(S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) + 1 : std::min<size_t>(maxBytes + 1, 1 << 16));
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // One byte past the limit is proof enough that the file is too large.
            if (used > maxBytes) break;
            bytes.resize(std::min(maxBytes + 1, bytes.size() * 2));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Taken before close, which may change errno.
            why = std::strerror(errno);
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    if (used > maxBytes) {
        bytes.clear();
        why = "larger than " + SizeText(maxBytes);
        return false;
    }
    bytes.resize(used);
    return true;
}

}  // namespace vr
