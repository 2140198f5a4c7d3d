/*
 * Builds the access log's and its temporary copy's paths below the application folder, reads the
 * log by way of that copy, which is deleted after the read, and empties the log by replacing it
 * with an empty file.
 */
#include "app/AccessLogFile.h"

#include "platform/AppFolderLayout.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

namespace tolvex::app {

std::string AccessLogPath(const std::string& appFolder) {
    return platform::app_folder::InAppFolder(appFolder, platform::app_folder::kAccessLogFile);
}

std::string TempLogPath(const std::string& appFolder) {
    return platform::app_folder::InAppFolder(appFolder, platform::app_folder::kTempLogFile);
}

LogCopy ReadAccessLogThroughCopy(const std::string& appFolder) {
    const std::string copy = TempLogPath(appFolder);
    if (!platform::StatPath(copy)) {
        // A failed copy is not reported by itself: the read below finds nothing then.
        platform::CopyFile(AccessLogPath(appFolder), copy);
    }
    LogCopy result;
    result.Text = platform::ReadWholeFile(copy);
    // Only CopyRemoved records a failed delete; the text read from the copy is returned either
    // way.
    result.CopyRemoved = platform::RemoveFile(copy);
    return result;
}

void EmptyAccessLog(const std::string& appFolder) {
    const std::string path = AccessLogPath(appFolder);
    if (!platform::ReplaceFile(path, "")) {
        throw platform::FileError("Cannot create file " + path);
    }
}

}  // namespace tolvex::app
