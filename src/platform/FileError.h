#pragma once

#include <stdexcept>
#include <string>

namespace tolvex::platform {

// A file or configuration operation that failed. The message is the user-visible text
// (UTF-8), e.g. "Cannot open file /srv/app/conf/httpd.addr.conf"; upper layers
// show it as it is or rethrow it inside their own error types.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tolvex::platform
