#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/LogFile.h"

namespace tolvex::request {

class HandlerContext;

// The access log, logs/access.log below the application folder: one line per request,
// "PeerAddress|dd-mm-yyyy hh:nn|DecodedPath|LoginName" and CR LF; a request answered with 401
// (a login refused) gets a fifth field "401", so that nobody reads it as logged in.

// The line without its line end, for the given local time. A byte below 32, the byte 127 and
// "|" in the path or the login are written as their escapes ("%0A", "%7F", "%7C") so that no
// request can forge a line, a field or a row of the history window. Each of the two fields is
// cut to kLogFieldLimit bytes as written, never inside an escape or a character.
inline constexpr std::size_t kLogFieldLimit = 2048;
std::string FormatLogLine(std::string_view peerAddress, const std::tm& localTime, std::string_view decodedPath,
                          std::string_view loginName, int statusCode = 200);

// The file itself, kept open between lines while logs/access.log still names it: the log may
// be moved, removed or emptied at any time, and the next line goes to logs/access.log as it
// is then. Once it holds kAccessLogRotateAt bytes it becomes access.log.1 and a new one is
// begun; anything but a regular file at its place is skipped without waiting. The
// application folder is held for the run, and the file is found from there; a folder that
// cannot be held is found by its path.
inline constexpr std::int64_t kAccessLogRotateAt = std::int64_t{100} << 20;
class AccessLogFile {
public:
    explicit AccessLogFile(std::string_view appFolder, std::int64_t rotateAt = kAccessLogRotateAt);
    // line + CR LF in one write; false when the line is lost.
    bool Append(std::string_view line) const;

private:
    mutable platform::LogFile file_;
};

// Logs one request at the current local time: offers the row to the live feed, then appends
// the line to the file in one write through a descriptor of its own. Never fails towards the
// caller: a line that cannot be written (no logs folder, disk full) is lost.
void AppendLogLine(const HandlerContext& context, std::string_view peerAddress, std::string_view decodedPath,
                   std::string_view loginName, int statusCode);

}  // namespace tolvex::request
