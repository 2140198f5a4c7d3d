/*
 * Small POSIX file helpers: opening a path only when it is a regular file, writing a whole buffer,
 * and reading a descriptor to its end, each retrying calls interrupted by signals.
 */
#include "platform/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tolvex::platform {

UniqueFd OpenRegularFile(const std::string& nativePath) {
    // O_NONBLOCK keeps even the open of a FIFO from waiting for a writer.
    UniqueFd fd(::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.IsValid()) {
        return fd;
    }
    struct stat st {};
    // Anything but a regular file, such as a folder, FIFO or device, is refused with an invalid
    // UniqueFd, which closes the descriptor just opened.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return UniqueFd();
    }
    // Blocking mode is restored so later reads wait for data as usual; if the flags cannot be
    // read, the descriptor stays non-blocking.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // A partial write advances past what was written, and the loop writes the rest.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::string> ReadToEnd(int fd) {
    std::string content;
    struct stat st {};
    // The size from fstat only presizes the string; reading continues until read returns 0, so
    // files that grow or report size 0 are still read fully.
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        content.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (n == 0) {
            return content;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace tolvex::platform
