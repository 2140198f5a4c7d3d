#include "request/AccessLog.h"

#include <ctime>

#include "platform/AppFolderLayout.h"
#include "platform/FileSystem.h"
#include "request/HandlerContext.h"
#include "request/PercentEncoding.h"

namespace tolvex::request {
namespace {

void AppendTwoDigits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

void AppendField(std::string& out, std::string_view field) { AppendPercentEncoded(out, field, kLogFieldBytes); }

// The local time, worked out once a second per thread: the system's conversion takes a lock
// that every connection thread would queue for.
const std::tm& LocalTimeNow() {
    thread_local std::time_t convertedSecond = -1;
    thread_local std::tm local{};
    const std::time_t now = std::time(nullptr);
    if (now != convertedSecond) {
        localtime_r(&now, &local);
        convertedSecond = now;
    }
    return local;
}

}  // namespace

AccessLogFile::AccessLogFile(std::string_view appFolder)
    : appFolder_(platform::OpenFolderHandle(appFolder)), path_(platform::app_folder::InAppFolder(appFolder, platform::app_folder::kAccessLogFile)) {}

bool AccessLogFile::Append(std::string_view line) const {
    return appFolder_.IsValid() ? platform::AppendLineAt(appFolder_, platform::app_folder::kAccessLogFile.data(), line)
                                : platform::AppendLine(path_, line);
}

std::string FormatLogLine(std::string_view peerAddress, const std::tm& localTime,
                          std::string_view decodedPath, std::string_view loginName) {
    std::string line;
    line.reserve(peerAddress.size() + decodedPath.size() + loginName.size() + 24);
    line.append(peerAddress).push_back('|');
    AppendTwoDigits(line, localTime.tm_mday);
    line.push_back('-');
    AppendTwoDigits(line, localTime.tm_mon + 1);
    line.push_back('-');
    const int year = localTime.tm_year + 1900;
    AppendTwoDigits(line, year / 100);
    AppendTwoDigits(line, year % 100);
    line.push_back(' ');
    AppendTwoDigits(line, localTime.tm_hour);
    line.push_back(':');
    AppendTwoDigits(line, localTime.tm_min);
    line.push_back('|');
    AppendField(line, decodedPath);
    line.push_back('|');
    AppendField(line, loginName);
    return line;
}

void AppendLogLine(const HandlerContext& context, std::string_view peerAddress,
                   std::string_view decodedPath, std::string_view loginName) {
    const std::string line = FormatLogLine(peerAddress, LocalTimeNow(), decodedPath, loginName);
    try {
        context.LiveRows().Offer(line);
    } catch (...) {
        // logging never fails a request; the file below still gets the line
    }
    // a lost line is not worth failing the request for
    (void)context.AccessLog().Append(line);
}

}  // namespace tolvex::request
