#pragma once

#include <string>
#include <string_view>

namespace tolvex {

class TIdMimeTable;

// The content type a file is sent with: the table's type for the name's extension
// ("application/octet-stream" for one it does not know), except that "text/x-scriptlet" goes
// out as "text/html".
std::string ReplyTypeFor(TIdMimeTable& table, std::string_view fileName);

}  // namespace tolvex
