#include "platform/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileIo.h"
#include "platform/FileSystem.h"

namespace tolvex::platform {
namespace {

// O_NONBLOCK: a FIFO put at the log's place never holds the open.
constexpr int kLogOpenFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

}  // namespace

LogFile::LogFile(UniqueFd folder, std::string_view path, std::int64_t rotateAt)
    : folder_(std::move(folder)),
      path_(folder_.IsValid() ? std::string(path) : NativePath(path)),
      rotatedPath_(path_ + ".1"),
      rotateAt_(rotateAt) {}

LogFile::~LogFile() = default;

bool LogFile::AtPath() {
    const int base = folder_.IsValid() ? folder_.Get() : AT_FDCWD;
    struct stat atPath {};
    const bool exists = ::fstatat(base, path_.c_str(), &atPath, 0) == 0;
    if (exists && !S_ISREG(atPath.st_mode)) {
        file_.Reset();
        return false;
    }
    if (exists && file_.IsValid() && atPath.st_dev == device_ && atPath.st_ino == inode_) {
        return true;
    }
    file_ = UniqueFd(::openat(base, path_.c_str(), kLogOpenFlags, 0644));
    struct stat opened {};
    if (!file_.IsValid() || ::fstat(file_.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
        file_.Reset();
        return false;
    }
    device_ = opened.st_dev;
    inode_ = opened.st_ino;
    return true;
}

bool LogFile::Append(std::string_view line) {
    std::lock_guard lock(mutex_);
    if (path_.find('\0') != std::string::npos || !AtPath()) {
        return false;
    }
    struct stat opened {};
    if (::fstat(file_.Get(), &opened) == 0 && opened.st_size >= rotateAt_) {
        const int base = folder_.IsValid() ? folder_.Get() : AT_FDCWD;
        // The path still names this file (checked just now, under the lock). A log that
        // cannot be renamed keeps its lines rather than losing them.
        if (::renameat(base, path_.c_str(), base, rotatedPath_.c_str()) == 0) {
            file_.Reset();
            if (!AtPath()) {
                return false;
            }
        }
    }
    whole_.assign(line);
    whole_.append("\r\n");
    return WriteAll(file_.Get(), whole_);
}

}  // namespace tolvex::platform
