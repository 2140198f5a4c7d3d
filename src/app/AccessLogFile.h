#pragma once

#include <string>

namespace tolvex::app {

// The access log and the history window's copy of it below the application folder (a DiskPath).
std::string AccessLogPath(const std::string& appFolder);
std::string TempLogPath(const std::string& appFolder);

struct LogCopy {
    std::string Text;
    bool CopyRemoved = true;  // false: temp.log could not be deleted afterwards
};

// The access log read through a copy, so the connection threads keep appending to the log
// meanwhile: logs/access.log is copied to logs/temp.log unless a temp.log is already there (a
// left-over one is then read in its place), the copy is read and deleted. Throws FileError
// when there is no copy to read.
LogCopy ReadAccessLogThroughCopy(const std::string& appFolder);

// Writes logs/access.log as a file of zero bytes; throws FileError when it cannot.
void EmptyAccessLog(const std::string& appFolder);

}  // namespace tolvex::app
