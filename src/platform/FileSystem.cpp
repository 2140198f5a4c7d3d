/*
 * Maps DiskPaths onto POSIX calls. Each public function first turns the path into a native one and
 * refuses it when it holds a NUL byte; it then stats, opens, reads, appends, copies or lists. The
 * OpenedEntry functions open a thing once, with a non-blocking open and an fstat, and keep its
 * descriptor, so OpenEntryAt, ListFolder, ReadWholeFile and OpenedNativePath all work on that
 * descriptor rather than on a name. An absolute path is first tried with openat2 with symbolic
 * links refused; on success its lexically normal form is kept as KnownPath and handed down to
 * entries opened below it.
 */
#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/CodePage.h"
#include "platform/DescriptorLimit.h"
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
    // Example: "/a//b/./c/../d" splits into a, "", b, ".", c, "..", d; the empty name and "." are
    // dropped and ".." cuts back to the last "/", giving "/a/b/d".
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view name = path.substr(at, end - at);
        if (name == "..") {
            // Because out always begins with "/", rfind finds the slash that starts the last name;
            // when out is empty (at the root), ".." stays at the root, so "/.." gives "/".
            out.resize(out.empty() ? 0 : out.rfind('/'));
        } else if (!name.empty() && name != ".") {
            out.push_back('/');
            out.append(name);
        }
        at = end + 1;
    }
    // An input made only of separators, "." and ".." leaves out empty, which stands for the root.
    return out.empty() ? "/" : out;
}

std::int64_t Seconds(const struct stat& st) { return static_cast<std::int64_t>(st.st_mtim.tv_sec); }

}  // namespace

std::string NativePath(std::string_view diskPath) {
    std::string native(diskPath);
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
    // A folder's st_size is reported as 0, as in FolderEntry and OpenedEntry.
    status.Size = status.IsFolder ? 0 : static_cast<std::int64_t>(st.st_size);
    status.ModifiedTime = Seconds(st);
    // Seconds and nanoseconds are combined so two writes within the same second still give
    // different stamps when FileStatus values are compared with ==.
    status.ModifiedNs = st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
    status.Inode = st.st_ino;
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
    // A failed open and a read error both leave content empty and throw the same FileError; an
    // empty file gives an empty string, not an error.
    if (!content) {
        throw FileError("Cannot open file " + std::string(diskPath));
    }
    return std::move(*content);
}

namespace {

// Line and CR LF are joined first so WriteAll gets them as one buffer; with O_APPEND each write
// goes to the current end of the file. The descriptor closes when fd leaves scope.
bool AppendNativeLine(int folderFd, const char* nativePath, std::string_view line) {
    const UniqueFd fd(::openat(folderFd, nativePath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644));
    if (!fd.IsValid()) {
        return false;
    }
    std::string whole;
    whole.reserve(line.size() + 2);
    whole.append(line);
    whole.append("\r\n");
    return WriteAll(fd.Get(), whole);
}

}  // namespace

bool AppendLine(std::string_view diskPath, std::string_view line) {
    const auto path = SystemPath(diskPath);
    // AT_FDCWD makes a relative path resolve from the working directory, as open would.
    return path && AppendNativeLine(AT_FDCWD, path->c_str(), line);
}

bool AppendLineAt(const UniqueFd& folder, const char* relativeNativePath, std::string_view line) {
    return folder.IsValid() && AppendNativeLine(folder.Get(), relativeNativePath, line);
}

UniqueFd OpenFolderHandle(std::string_view diskPath) {
    const auto path = SystemPath(diskPath);
    // O_DIRECTORY makes the open fail unless the path is a folder, and then the handle is built
    // from -1 and is invalid.
    return UniqueFd(path ? ::open(path->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1);
}

bool ReplaceFile(std::string_view diskPath, std::string_view content, bool privateFile) {
    const auto path = SystemPath(diskPath);
    return path && ReplaceNativeFile(*path, content, privateFile);
}

bool MakeFilePrivate(std::string_view diskPath) {
    const auto path = SystemPath(diskPath);
    struct stat status {};
    if (!path || ::stat(path->c_str(), &status) != 0) {
        // A missing file (ENOENT) counts as success: nothing is there for others to read.
        return errno == ENOENT;
    }
    // 077 masks the group and others bits. Example: 0640 & 077 is 040, so chmod runs; 0600 or 0400
    // give 0 and stay untouched.
    if ((status.st_mode & 077) == 0) {
        return true;
    }
    // The owner gets read and write whatever it had before.
    return ::chmod(path->c_str(), 0600) == 0;
}

bool CopyFile(std::string_view sourceDiskPath, std::string_view targetDiskPath) {
    // The source is opened and checked before the target is opened, so an unreadable source, a
    // FIFO or a device never truncates the target.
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
        // Each chunk is written out fully before the next read; EINTR only repeats the read.
        const ssize_t n = ::read(source.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // End of file is the only way this loop returns true.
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

// Goes through OpenEntry, so the same rules apply and DescriptorsExhausted can be thrown.
std::vector<FolderEntry> ListFolder(std::string_view diskPath) { return ListFolder(OpenEntry(diskPath)); }

std::vector<FolderEntry> ListFolder(const OpenedEntry& folder) {
    std::vector<FolderEntry> entries;
    if (!folder.IsFolder()) {
        return entries;
    }
    // A descriptor of its own: the enumeration moves its offset, and readdir needs read rights.
    const int fd = ::openat(folder.Fd.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
        // A "\" inside a name would read as a separator in every DiskPath built from it; a
        // name that is not UTF-8 would be read as Windows-1250 when requested.
        if (nativeName.find('\\') != std::string_view::npos || !IsValidUtf8(nativeName)) {
            continue;
        }
        struct stat st {};
        // Without AT_SYMLINK_NOFOLLOW the link is followed: a dangling link fails here and is
        // skipped, and type and size come from the target.
        if (::fstatat(fd, name, &st, 0) != 0) {
            continue;
        }
        FolderEntry entry;
        entry.Name.assign(nativeName);
        entry.IsFolder = S_ISDIR(st.st_mode);
        entry.Hidden = name[0] == '.';
        entry.Size = entry.IsFolder ? 0 : static_cast<std::int64_t>(st.st_size);
        entry.ModifiedTime = Seconds(st);
        struct stat own {};
        // d_type describes the name itself, not its target, so it still tells a link although st
        // was followed; a filesystem reporting DT_UNKNOWN needs a second fstatat that does not
        // follow.
        entry.Link =
            item->d_type == DT_LNK ||
            (item->d_type == DT_UNKNOWN && ::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode));
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

namespace {

constexpr int kEntryOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Example: tv_sec 2 and tv_nsec 5 give 2000000005; tv_sec is widened to int64 before the multiply.
std::int64_t Nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

// What the descriptor was opened on; only a readable regular file and a folder are kept.
OpenedEntry Examine(UniqueFd fd, bool pathOnly) {
    OpenedEntry entry;
    struct stat st {};
    if (!fd.IsValid() || ::fstat(fd.Get(), &st) != 0) {
        return entry;
    }
    // pathOnly marks an O_PATH descriptor, which can stand for a folder but cannot be read, so a
    // regular file reached that way is dropped.
    if (S_ISDIR(st.st_mode)) {
        entry.What = OpenedEntry::Kind::Folder;
    } else if (S_ISREG(st.st_mode) && !pathOnly) {
        // O_NONBLOCK changes nothing for a regular file's reads; it stays.
        entry.What = OpenedEntry::Kind::File;
        entry.Size = static_cast<std::int64_t>(st.st_size);
    } else {
        return entry;
    }
    entry.Fd = std::move(fd);
    entry.ModifiedTime = Seconds(st);
    entry.Device = static_cast<std::uint64_t>(st.st_dev);
    entry.Inode = static_cast<std::uint64_t>(st.st_ino);
    entry.ModifiedNs = Nanoseconds(st.st_mtim);
    entry.ChangedNs = Nanoseconds(st.st_ctim);
    return entry;
}

// A folder that may be searched but not read is still a folder: its index document can be
// opened, and its listing has no rows.
OpenedEntry OpenAt(int folderFd, const char* path) {
    UniqueFd fd(::openat(folderFd, path, kEntryOpenFlags));
    // errno is read right after openat. Running out of descriptors becomes an exception, so a
    // caller does not take a full descriptor table for a missing entry.
    if (!fd.IsValid() && (errno == EMFILE || errno == ENFILE)) {
        throw DescriptorsExhausted();
    }
    if (!fd.IsValid() && errno == EACCES) {
        // The retry with O_PATH | O_DIRECTORY succeeds only for a folder, and Examine with
        // pathOnly keeps nothing else.
        return Examine(UniqueFd(::openat(folderFd, path, O_PATH | O_DIRECTORY | O_CLOEXEC)), true);
    }
    return Examine(std::move(fd), false);
}

// Most paths hold no symbolic link at all: opened with links refused, where the entry is
// follows from the path as text, and nobody need ask the system later. A path through a link
// (or a system without openat2) is opened again the usual way.
OpenedEntry OpenKnownAt(int folderFd, const char* path, std::string knownPath) {
    open_how how{};
    how.flags = kEntryOpenFlags;
    how.resolve = RESOLVE_NO_SYMLINKS;
    // openat2 is reached through syscall. With RESOLVE_NO_SYMLINKS it fails if any name on the way
    // is a link.
    UniqueFd fd(static_cast<int>(::syscall(SYS_openat2, folderFd, path, &how, sizeof how)));
    if (fd.IsValid()) {
        OpenedEntry entry = Examine(std::move(fd), false);
        // KnownPath is set only on a kept entry, so a Nothing entry leaves it empty.
        if (entry.What != OpenedEntry::Kind::Nothing) {
            entry.KnownPath = std::move(knownPath);
        }
        return entry;
    }
    // These failures concern the path itself and are answered without a second open. Any other
    // failure, such as a link on the way, the call being unsupported, a refused permission or a
    // full descriptor table, goes to OpenAt, which handles it its own way.
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) {
        return OpenedEntry();
    }
    return OpenAt(folderFd, path);
}

}  // namespace

OpenedEntry OpenEntry(std::string_view diskPath) {
    const auto path = SystemPath(diskPath);
    if (!path || path->empty()) {
        return OpenedEntry();
    }
    if (path->front() == '/') {
        // Example: "/srv/www/./a/../b", when no link lies on the way, is remembered as
        // "/srv/www/b".
        return OpenKnownAt(AT_FDCWD, path->c_str(), LexicallyNormal(*path));
    }
    // A relative path resolves against the working directory, so no KnownPath is derived for it.
    return OpenAt(AT_FDCWD, path->c_str());
}

OpenedEntry OpenEntryAt(const OpenedEntry& folder, std::string_view name) {
    // Only a single name is accepted: a separator, an embedded NUL, "." or ".." could leave the
    // folder or make the derived KnownPath wrong.
    if (!folder.IsFolder() || name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
        return OpenedEntry();
    }
    const std::string nativeName(name);
    if (!folder.KnownPath.empty()) {
        std::string known = folder.KnownPath;
        // No slash is doubled at the root: "/" plus "etc" gives "/etc".
        if (known != "/") {
            known.push_back('/');
        }
        known.append(nativeName);
        return OpenKnownAt(folder.Fd.Get(), nativeName.c_str(), std::move(known));
    }
    return OpenAt(folder.Fd.Get(), nativeName.c_str());
}

std::optional<std::string> OpenedNativePath(const OpenedEntry& entry) {
    if (!entry.Fd.IsValid()) {
        return std::nullopt;
    }
    if (!entry.KnownPath.empty()) {
        return entry.KnownPath;
    }
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", entry.Fd.Get());
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link, path.data(), path.size());
    // readlink does not NUL-terminate and returns the byte count. A count equal to the buffer size
    // may mean the path was cut; a text not beginning with "/" is not a path.
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size() || path[0] != '/') {
        return std::nullopt;
    }
    path.resize(static_cast<std::size_t>(n));
    return path;
}

std::string ReadWholeFile(const OpenedEntry& file, std::string_view name) {
    std::string content;
    bool read = file.IsFile();
    for (std::int64_t at = 0; read;) {
        char buffer[65536];
        // pread from offset at neither uses nor moves the descriptor's own offset, so the file is
        // read from byte 0 however the descriptor was used before.
        const ssize_t n = ::pread(file.Fd.Get(), buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // n == 0 is end of file and keeps read true; an error other than EINTR sets it false.
            // An entry that is not a file never enters the loop and throws.
            read = n == 0;
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    if (!read) {
        throw FileError("Cannot open file " + std::string(name));
    }
    return content;
}

}  // namespace tolvex::platform
