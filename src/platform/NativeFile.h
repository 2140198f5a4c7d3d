#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvex::platform {

// File operations on native (UTF-8, "/"-separated) paths, for files whose place comes from
// the desktop rather than from the program's DiskPath texts (the autostart entry, the
// runtime folder). Everything addressed by a DiskPath goes through FileSystem.h instead.

// The whole regular file; nullopt when it cannot be opened or read.
std::optional<std::string> ReadNativeFile(const std::string& nativePath);

// Replaces the file through a temporary file in the same folder: written, fsync'ed, renamed
// over the target, the folder fsync'ed; a crash leaves the old or the new file, never half of
// one. Mode 0600 with privateFile, else 0644. False on failure (the temporary file removed).
bool ReplaceNativeFile(const std::string& nativePath, std::string_view content, bool privateFile);

// Creates the folder and any missing parents (mode 0755 before umask). True when the folder
// exists afterwards.
bool MakeFolderTree(const std::string& nativePath);

// Removes a file; false when it could not be removed (missing included).
bool RemoveNativeFile(const std::string& nativePath);

}  // namespace tolvex::platform
