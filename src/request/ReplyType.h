#pragma once

#include <string>
#include <string_view>

namespace tolvex::http {
class MimeTable;
}  // namespace tolvex::http

namespace tolvex::request {

// The content type a file is sent with: the table's type for the name's extension
// ("application/octet-stream" for one it does not know), except that "text/x-scriptlet" goes
// out as "text/html".
std::string ReplyTypeFor(http::MimeTable& table, std::string_view fileName);

}  // namespace tolvex::request
