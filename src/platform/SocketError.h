#pragma once

#include <string>

namespace tolvex::platform {

// Socket failures are reported with the Winsock numbering (10048 for an address in use, ...)
// so that every message text stays the same on every platform.

// The Winsock code for a POSIX errno value; an errno without a counterpart is returned as is.
int SocketErrorCode(int posixErrno);

// The description of a Winsock code; the empty text for a code without one.
const char* SocketErrorDescription(int code);

// "Socket Error # <code>" + CR LF + the description.
std::string SocketErrorMessage(int code);

}  // namespace tolvex::platform
