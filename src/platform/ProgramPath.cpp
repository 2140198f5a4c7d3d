/*
 * Finds the running executable through /proc/self/exe and makes command-line folders absolute.
 * Buffers grow until readlink or getcwd fits.
 */
#include "platform/ProgramPath.h"

#include <unistd.h>

#include <vector>

namespace tolvex::platform {

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return std::string();
        }
        // A result that fills the whole buffer may have been cut off, so only a shorter one is
        // accepted. Otherwise the buffer doubles and readlink runs again.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    // For "/opt/app/bin/x" this gives "/opt/app/bin". An executable directly under "/" gives "".
    return path.substr(0, slash);
}

std::string NormalizeFolder(std::string_view nativeFolder) {
    std::string folder(nativeFolder);
    if (folder.empty() || folder.front() != '/') {
        std::vector<char> cwd(4096);
        while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
            // Once the buffer passes 1 MiB, the relative text is returned unchanged.
            if (cwd.size() > (1u << 20)) {
                return folder;
            }
            cwd.resize(cwd.size() * 2);
        }
        std::string base(cwd.data());
        if (folder.empty() || folder == ".") {
            folder = base;
        } else {
            // With /srv as the working directory, "data/" becomes "/srv/data" after the trailing
            // slashes are stripped below.
            folder = base + "/" + folder;
        }
    }
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

}  // namespace tolvex::platform
