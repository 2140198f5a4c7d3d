#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tolvex::http {

// One gzip member made piece by piece: only zlib's window and tables are held, however long
// the body, so a file is compressed as it is sent. Throws std::runtime_error
// "Cannot compress: <zlib's message>" when zlib fails (it only does for want of memory).
class GzipStream {
public:
    // About what one stream holds (zlib's state at the default level and window), for budgets.
    static constexpr std::size_t kMemoryBytes = 300 * 1024;

    GzipStream();
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // Appends to out what bytes compress to so far; last: the body ends with them, and the
    // member's trailer follows.
    void Compress(std::string_view bytes, bool last, std::string& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The bytes as one gzip member (zlib's deflate, default level).
std::string GzipCompress(std::string_view bytes);

}  // namespace tolvex::http
