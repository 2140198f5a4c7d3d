#include "request/ReplyType.h"

#include "http/TIdMimeTable.h"

namespace tolvex {

std::string ReplyTypeFor(TIdMimeTable& table, std::string_view fileName) {
    std::string type = table.LookupType(fileName);
    if (type == "text/x-scriptlet") {
        type = "text/html";
    }
    return type;
}

}  // namespace tolvex
