/*
 * Looks up a file name's content type in the MIME table, renaming one type on the way out.
 */
#include "request/ReplyType.h"

#include "http/MimeTable.h"

namespace tolvex::request {

std::string ReplyTypeFor(http::MimeTable& table, std::string_view fileName) {
    std::string type = table.LookupType(fileName);
    if (type == "text/x-scriptlet") {
        type = "text/html";
    }
    return type;
}

}  // namespace tolvex::request
