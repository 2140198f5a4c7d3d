#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace tolvex::http {

// Buffers for listing pages, kept between requests. A page of a 10,000-entry folder runs to
// megabytes; a fresh buffer for every listing would be zero-filled and faulted in page by
// page each time, where a kept one is written over in place. At most maxKept buffers of at
// most maxBytes each are kept; beyond that a buffer is simply freed. Thread-safe.
class PageBufferPool {
public:
    explicit PageBufferPool(std::size_t maxKept = 4, std::size_t maxBytes = std::size_t{64} << 20);

    // A kept buffer (its content is junk, its room warm), or an empty one.
    std::string Take();
    // Hands a buffer back once nothing refers to its content any more.
    void Give(std::string buffer);

private:
    const std::size_t maxKept_;
    const std::size_t maxBytes_;
    std::mutex mutex_;
    std::vector<std::string> kept_;
};

}  // namespace tolvex::http
