#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/UniqueFd.h"

namespace tolvex::request {

class HandlerContext;

// The access log, logs/access.log below the application folder: one line per request,
// "PeerAddress|dd-mm-yyyy hh:nn|DecodedPath|LoginName" and CR LF.

// The line without its line end, for the given local time. A byte below 32 in the path or the
// login is written as its escape ("%0A") so that no request can forge a line or a row of the
// history window; "|" stays as it is.
std::string FormatLogLine(std::string_view peerAddress, const std::tm& localTime,
                          std::string_view decodedPath, std::string_view loginName);

// The file itself. It is opened afresh for every line and closed after it, so no handle of
// it outlives a request: the log may be moved, removed or emptied at any time, and the next
// line goes to logs/access.log as it is then. The application folder is held for the run,
// and the file is found from there; a folder that cannot be held is found by its path.
class AccessLogFile {
public:
    explicit AccessLogFile(std::string_view appFolder);
    // line + CR LF in one write; false when the line is lost.
    bool Append(std::string_view line) const;

private:
    platform::UniqueFd appFolder_;
    std::string path_;  // used without the handle
};

// Logs one request at the current local time: offers the row to the live feed, then appends
// the line to the file in one write through a descriptor of its own. Never fails towards the
// caller: a line that cannot be written (no logs folder, disk full) is lost.
void AppendLogLine(const HandlerContext& context, std::string_view peerAddress,
                   std::string_view decodedPath, std::string_view loginName);

}  // namespace tolvex::request
