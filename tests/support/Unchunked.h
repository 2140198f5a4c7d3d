#pragma once

#include <string>

namespace tolvex::testing {

// The chunks of a chunked body put together; "<broken>" when the coding is cut short or wrong,
// as it is when a server ends a body it could not finish.
inline std::string Unchunked(std::string body) {
    std::string out;
    for (;;) {
        const std::size_t lineEnd = body.find("\r\n");
        if (lineEnd == std::string::npos || lineEnd == 0) {
            return "<broken>";
        }
        const std::size_t size = std::stoul(body.substr(0, lineEnd), nullptr, 16);
        if (size == 0) {
            return body.substr(lineEnd) == "\r\n\r\n" ? out : "<broken>";
        }
        if (body.size() < lineEnd + 2 + size + 2) {
            return "<broken>";
        }
        out.append(body, lineEnd + 2, size);
        body.erase(0, lineEnd + 2 + size + 2);
    }
}

}  // namespace tolvex::testing
