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

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The field as written, cut to kLogFieldLimit bytes: a 64 KB path would otherwise make a line
// three times the request. Only the first bytes can be written, so only they are escaped.
void AppendField(std::string& out, std::string_view field) {
    const std::size_t start = out.size();
    AppendPercentEncoded(out, field.substr(0, kLogFieldLimit + 1), kLogFieldBytes);
    if (out.size() - start <= kLogFieldLimit) {
        return;
    }
    std::size_t end = start + kLogFieldLimit;
    // not inside an escape ("%0" of "%0A")...
    if (out[end - 1] == '%') {
        end -= 1;
    } else if (out[end - 2] == '%') {
        end -= 2;
    }
    // ...nor inside a character of several bytes
    while (end > start && IsContinuationByte(out[end])) {
        --end;
    }
    out.resize(end);
}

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

namespace {

platform::LogFile OpenAccessLog(std::string_view appFolder, std::int64_t rotateAt) {
    platform::UniqueFd folder = platform::OpenFolderHandle(appFolder);
    const std::string path = folder.IsValid()
                                 ? std::string(platform::app_folder::kAccessLogFile)
                                 : platform::app_folder::InAppFolder(appFolder, platform::app_folder::kAccessLogFile);
    return platform::LogFile(std::move(folder), path, rotateAt);
}

}  // namespace

AccessLogFile::AccessLogFile(std::string_view appFolder, std::int64_t rotateAt)
    : file_(OpenAccessLog(appFolder, rotateAt)) {}

bool AccessLogFile::Append(std::string_view line) const { return file_.Append(line); }

std::string FormatLogLine(std::string_view peerAddress, const std::tm& localTime, std::string_view decodedPath,
                          std::string_view loginName, int statusCode) {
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
    if (statusCode == 401) {
        line.append("|401");
    }
    return line;
}

void AppendLogLine(const HandlerContext& context, std::string_view peerAddress, std::string_view decodedPath,
                   std::string_view loginName, int statusCode) {
    const std::string line = FormatLogLine(peerAddress, LocalTimeNow(), decodedPath, loginName, statusCode);
    try {
        context.LiveRows().Offer(line);
    } catch (...) {
        // logging never fails a request; the file below still gets the line
    }
    // a lost line is not worth failing the request for
    (void)context.AccessLog().Append(line);
}

}  // namespace tolvex::request
