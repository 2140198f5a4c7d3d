#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"

namespace tolvex::platform {

// Every function here takes a DiskPath: UTF-8 text (the names as they are on disk) in which
// both "\" and "/" separate folders (the program forms paths as AppFolder + "\conf\config.conf"). Names are literal:
// "*" or "?" are ordinary characters, never patterns. A DiskPath holding a NUL byte names
// nothing (it could only ever address a shorter path).

// The path handed to the system: every "\" becomes "/".
std::string NativePath(std::string_view diskPath);

// True only for something that is not a folder (after following symbolic links).
bool IsExistingFile(std::string_view diskPath);
// True only for a folder (after following symbolic links).
bool IsExistingFolder(std::string_view diskPath);

struct FileStatus {
    bool IsFolder = false;
    std::int64_t Size = 0;          // bytes
    std::int64_t ModifiedTime = 0;  // unix seconds
    std::int64_t ModifiedNs = 0;    // the same in nanoseconds, for telling a rewritten file
    std::uint64_t Inode = 0;        // another file renamed over the name has another

    bool operator==(const FileStatus&) const = default;
};
// nullopt when nothing is there (or it cannot be examined). Follows symbolic links.
std::optional<FileStatus> StatPath(std::string_view diskPath);

// The whole file as bytes. Throws FileError "Cannot open file <diskPath>" when it cannot be
// opened or read (a folder cannot be read as a file either).
std::string ReadWholeFile(std::string_view diskPath);

// Opens a file for reading; an invalid UniqueFd when it cannot be opened or is a folder.
UniqueFd OpenForReading(std::string_view diskPath);

// Appends line + CR LF in one write() on a descriptor of its own opened with O_APPEND
// (created 0644 when missing), so lines from many threads never interleave. False on any
// failure; callers of the access log ignore it.
bool AppendLine(std::string_view diskPath, std::string_view line);
// The same for a path below a folder held by OpenFolderHandle: the names are looked up from
// there instead of from the root. False also when the handle is invalid.
bool AppendLineAt(const UniqueFd& folder, const char* relativeNativePath, std::string_view line);
// A handle of a folder (nothing can be read or written through it) for the ...At calls; it
// stays on the same folder even when the folder is renamed. Invalid when it cannot be opened.
UniqueFd OpenFolderHandle(std::string_view diskPath);

// Replaces the file with content so that a crash never leaves it half-written: a temporary
// file in the same folder is written, fsync'ed and renamed over the target. With
// privateFile the result has mode 0600, otherwise 0644. False on any failure (the temporary
// file is then removed).
bool ReplaceFile(std::string_view diskPath, std::string_view content, bool privateFile = false);

// Takes every right of group and others from a file (a file holding passwords that was
// laid out or copied readable by others becomes 0600; 0600 or narrower stays as it is). True when the
// file is private afterwards or is not there; false when its mode could not be changed.
bool MakeFilePrivate(std::string_view diskPath);

// Copies a file over target (created or truncated). False on failure.
bool CopyFile(std::string_view sourceDiskPath, std::string_view targetDiskPath);
// Removes a file. False when it could not be removed (missing included).
bool RemoveFile(std::string_view diskPath);

struct FolderEntry {
    std::string Name;  // UTF-8, as on disk
    bool IsFolder = false;
    bool Hidden = false;            // the name starts with "."
    bool Link = false;              // a symbolic link (what it leads to is described)
    std::int64_t Size = 0;          // bytes; 0 for folders
    std::int64_t ModifiedTime = 0;  // unix seconds
};

// The entries of a folder in the order the system returns them, without "." and "..".
// Symbolic links are followed; a dangling link is left out. Names that are not valid UTF-8,
// or that hold a "\", are left out too: no request path decodes to them. A folder that
// cannot be read gives an empty list. Built for listings of 10,000 entries: one fstatat per
// entry.
std::vector<FolderEntry> ListFolder(std::string_view diskPath);

// One thing on disk, opened once. Every decision about a served name (file or folder, conf or
// not, its size) is taken on what was opened, never on a name checked before: a name swapped
// for a symbolic link between a check and an open could otherwise lead anywhere.
struct OpenedEntry {
    enum class Kind { Nothing, File, Folder };

    UniqueFd Fd;  // readable for a file; a folder without read rights may hold an O_PATH one
    Kind What = Kind::Nothing;
    std::int64_t Size = 0;          // bytes; 0 for a folder
    std::int64_t ModifiedTime = 0;  // unix seconds
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::int64_t ModifiedNs = 0;  // the folder's own times, for telling a changed folder
    std::int64_t ChangedNs = 0;
    // Where it is, when that followed from the path itself (no symbolic link on the way);
    // empty otherwise.
    std::string KnownPath;

    bool IsFile() const { return What == Kind::File; }
    bool IsFolder() const { return What == Kind::Folder; }
};

// Opens the DiskPath with one open and one fstat, following symbolic links. Only a regular
// file that can be read and a folder count; anything else (a FIFO, a device, a socket, a file
// without read rights, nothing at all) gives Kind::Nothing with no descriptor. The open never
// waits (a FIFO has no writer to wait for) and never takes a terminal. An open that fails for
// want of descriptors throws DescriptorsExhausted: the entry may well be there.
OpenedEntry OpenEntry(std::string_view diskPath);
// The same for a name inside an opened folder (a name without separators).
OpenedEntry OpenEntryAt(const OpenedEntry& folder, std::string_view name);

// Where the system says an opened entry is, every symbolic link resolved (read from
// /proc/self/fd); nullopt when that cannot be told.
std::optional<std::string> OpenedNativePath(const OpenedEntry& entry);

// ListFolder for an opened folder; reads through a descriptor of its own.
std::vector<FolderEntry> ListFolder(const OpenedEntry& folder);

// The whole opened file from its first byte. Throws FileError "Cannot open file <name>"
// when it cannot be read.
std::string ReadWholeFile(const OpenedEntry& file, std::string_view name);

}  // namespace tolvex::platform
