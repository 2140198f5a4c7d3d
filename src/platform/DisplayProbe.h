#pragma once

#include <string_view>

namespace tolvex::platform {

// Whether an X display named like ":0" or "unix:1.0" has a server listening on its local
// socket. A display on another host ("host:0") cannot be checked this cheaply and counts as
// answering. Qt ends the process when it cannot reach its display, so the program asks first.
bool LocalX11DisplayAnswers(std::string_view display);

}  // namespace tolvex::platform
