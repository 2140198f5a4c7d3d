#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace tolvex::request {

class HandlerContext;

// The access log, logs/access.log below the application folder: one line per request,
// "PeerAddress|dd-mm-yyyy hh:nn|DecodedPath|LoginName" and CR LF.

// The line without its line end, for the given local time. A byte below 32 in the path or the
// login is written as its escape ("%0A") so that no request can forge a line or a row of the
// history window; "|" stays as it is.
std::string FormatLogLine(std::string_view peerAddress, const std::tm& localTime,
                          std::string_view decodedPath, std::string_view loginName);

// Logs one request at the current local time: offers the row to the live feed, then appends
// the line to the file in one write through a descriptor of its own. Never fails towards the
// caller: a line that cannot be written (no logs folder, disk full) is lost.
void AppendLogLine(const HandlerContext& context, std::string_view peerAddress,
                   std::string_view decodedPath, std::string_view loginName);

}  // namespace tolvex::request
