#pragma once

#include <string>

namespace tolvex::testing {

// The responses with the Date line of each head taken out (it changes every second), so that
// the rest can be compared byte for byte. That every response has one is tested on its own.
inline std::string WithoutDate(std::string response) {
    for (std::size_t at = 0; (at = response.find("\r\nDate: ", at)) != std::string::npos;) {
        const std::size_t end = response.find("\r\n", at + 2);
        if (end == std::string::npos) {
            break;
        }
        response.erase(at, end - at);
    }
    return response;
}

}  // namespace tolvex::testing
