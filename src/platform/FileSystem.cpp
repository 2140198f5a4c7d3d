#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/CodePage.h"
#include "platform/FileError.h"
#include "platform/FileIo.h"
#include "platform/NativeFile.h"

namespace tolvex::platform {

namespace {

// The native path, or nullopt when the DiskPath holds a NUL byte: the system would read
// only the part before it and so address a different file.
std::optional<std::string> SystemPath(std::string_view diskPath) {
    if (diskPath.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return NativePath(diskPath);
}

// An absolute path without "//", "." and "..": what the system makes of it when no name
// on the way is a symbolic link.
std::string LexicallyNormal(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    std::size_t at = 0;
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view name = path.substr(at, end - at);
        if (name == "..") {
            out.resize(out.empty() ? 0 : out.rfind('/'));
        } else if (!name.empty() && name != ".") {
            out.push_back('/');
            out.append(name);
        }
        at = end + 1;
    }
    return out.empty() ? "/" : out;
}

std::int64_t Seconds(const struct stat& st) { return static_cast<std::int64_t>(st.st_mtim.tv_sec); }

}  // namespace

std::string NativePath(std::string_view diskPath) {
    std::string native = Cp1250ToUtf8(diskPath);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::optional<FileStatus> StatPath(std::string_view diskPath) {
    const auto path = SystemPath(diskPath);
    struct stat st {};
    if (!path || ::stat(path->c_str(), &st) != 0) {
        return std::nullopt;
    }
    FileStatus status;
    status.IsFolder = S_ISDIR(st.st_mode);
    status.Size = status.IsFolder ? 0 : static_cast<std::int64_t>(st.st_size);
    status.ModifiedTime = Seconds(st);
    return status;
}

bool IsExistingFile(std::string_view diskPath) {
    const auto status = StatPath(diskPath);
    return status && !status->IsFolder;
}

bool IsExistingFolder(std::string_view diskPath) {
    const auto status = StatPath(diskPath);
    return status && status->IsFolder;
}

std::optional<std::string> RealNativePath(std::string_view diskPath) {
    const auto path = SystemPath(diskPath);
    if (!path) {
        return std::nullopt;
    }
    // Most paths hold no symbolic link at all: then one open that refuses to follow links
    // proves the path is what it says, and "." and ".." can be taken out as text.
    if (!path->empty() && path->front() == '/') {
        open_how how{};
        how.flags = O_PATH | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS;
        const UniqueFd fd(static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path->c_str(), &how, sizeof how)));
        if (fd.IsValid()) {
            return LexicallyNormal(*path);
        }
        if (errno != ELOOP && errno != ENOSYS && errno != EPERM && errno != EXDEV) {
            return std::nullopt;
        }
    }
    char* real = ::realpath(path->c_str(), nullptr);
    if (real == nullptr) {
        return std::nullopt;
    }
    std::string resolved = real;
    std::free(real);
    return resolved;
}

UniqueFd OpenForReading(std::string_view diskPath) {
    const auto path = SystemPath(diskPath);
    if (!path) {
        return UniqueFd();
    }
    return OpenRegularFile(*path);
}

std::string ReadWholeFile(std::string_view diskPath) {
    const UniqueFd fd = OpenForReading(diskPath);
    std::optional<std::string> content;
    if (fd.IsValid()) {
        content = ReadToEnd(fd.Get());
    }
    if (!content) {
        throw FileError("Cannot open file " + std::string(diskPath));
    }
    return std::move(*content);
}

bool AppendLine(std::string_view diskPath, std::string_view line) {
    const auto path = SystemPath(diskPath);
    if (!path) {
        return false;
    }
    const UniqueFd fd(::open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644));
    if (!fd.IsValid()) {
        return false;
    }
    std::string whole;
    whole.reserve(line.size() + 2);
    whole.append(line);
    whole.append("\r\n");
    return WriteAll(fd.Get(), whole);
}

bool ReplaceFile(std::string_view diskPath, std::string_view content, bool privateFile) {
    const auto path = SystemPath(diskPath);
    return path && ReplaceNativeFile(*path, content, privateFile);
}

bool CopyFile(std::string_view sourceDiskPath, std::string_view targetDiskPath) {
    const UniqueFd source = OpenForReading(sourceDiskPath);
    const auto target = SystemPath(targetDiskPath);
    if (!source.IsValid() || !target) {
        return false;
    }
    const UniqueFd out(::open(target->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644));
    if (!out.IsValid()) {
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(source.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (!WriteAll(out.Get(), std::string_view(buffer, static_cast<std::size_t>(n)))) {
            return false;
        }
    }
}

bool RemoveFile(std::string_view diskPath) {
    const auto path = SystemPath(diskPath);
    return path && RemoveNativeFile(*path);
}

std::vector<FolderEntry> ListFolder(std::string_view diskPath) {
    std::vector<FolderEntry> entries;
    const auto path = SystemPath(diskPath);
    if (!path) {
        return entries;
    }
    const int fd = ::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return entries;
    }
    DIR* dir = ::fdopendir(fd);  // owns fd from here on
    if (dir == nullptr) {
        ::close(fd);
        return entries;
    }
    while (const dirent* item = ::readdir(dir)) {
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        const std::string_view nativeName(name);
        // A "\" inside a name would read as a separator in every DiskPath built from it.
        if (nativeName.find('\\') != std::string_view::npos) {
            continue;
        }
        struct stat st {};
        if (::fstatat(fd, name, &st, 0) != 0) {
            continue;
        }
        FolderEntry entry;
        if (IsAscii(nativeName)) {
            entry.Name.assign(nativeName);
        } else if (auto converted = Utf8ToCp1250(nativeName)) {
            entry.Name = std::move(*converted);
        } else {
            continue;
        }
        entry.IsFolder = S_ISDIR(st.st_mode);
        entry.Hidden = name[0] == '.';
        entry.Size = entry.IsFolder ? 0 : static_cast<std::int64_t>(st.st_size);
        entry.ModifiedTime = Seconds(st);
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

}  // namespace tolvex::platform
