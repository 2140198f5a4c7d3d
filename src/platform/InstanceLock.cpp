#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tolvex::platform {

std::string InstanceLock::DefaultRuntimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        return runtime;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    // The temp folder is shared by all users: each gets a folder of its own, or one user's
    // instance would stop another's from starting.
    folder += "/tolvex-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat found {};
    if (::lstat(folder.c_str(), &found) != 0 || !S_ISDIR(found.st_mode) || found.st_uid != ::getuid() ||
        (found.st_mode & 07777) != 0700) {
        throw RuntimeFolderRefused("Folder " + folder +
                                   " nie należy wyłącznie do tego użytkownika (właściciel i prawa 0700), więc "
                                   "program go nie użyje. Usuń go albo ustaw zmienną XDG_RUNTIME_DIR.");
    }
    return folder;
}

InstanceLock::InstanceLock(const std::string& runtimeFolder) {
    const std::string path = runtimeFolder + "/" + kName;
    // A link at the lock's place would make us create or lock a file of someone else's choosing.
    fd_.Reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600));
    if (!fd_.IsValid()) {
        state_ = State::Unavailable;
        return;
    }
    int result;
    do {
        result = ::flock(fd_.Get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        state_ = State::Acquired;
    } else {
        state_ = errno == EWOULDBLOCK ? State::HeldByOther : State::Unavailable;
        fd_.Reset();
    }
}

}  // namespace tolvex::platform
