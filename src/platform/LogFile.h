#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace tolvex::platform {

// A log that lines are appended to, kept open between lines. Every line lands in the file
// the path names at that moment: the open file is compared with the path per line, so
// moving, removing or emptying the log takes effect at the next line. Only a regular file is
// written: a FIFO, a device or a folder at its place is skipped at once, never waited on.
// Once the file holds rotateAt bytes or more, it is renamed to the path plus ".1" (replacing
// an older one) before the next line, which begins a new file. Safe to use from many threads.
class LogFile {
public:
    // The path is relative to the folder handle (OpenFolderHandle), which keeps it on the same
    // folder when that is renamed; with an invalid handle, the path is a DiskPath of its own.
    LogFile(UniqueFd folder, std::string_view path, std::int64_t rotateAt);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // line + CR LF in one write; false when the line is lost (no folder, not a regular file,
    // disk full).
    bool Append(std::string_view line);

private:
    // The open file is the one at the path (a regular file), opened anew when it is not.
    bool AtPath();

    const UniqueFd folder_;
    const std::string path_;  // native
    const std::string rotatedPath_;
    const std::int64_t rotateAt_;
    std::mutex mutex_;
    UniqueFd file_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::string whole_;  // line + CR LF, its room kept
};

}  // namespace tolvex::platform
