#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "http/BodyBudget.h"

namespace tolvex::http {

// Buffers for listing pages, kept between requests. A page of a 10,000-entry folder runs to
// megabytes; a fresh buffer for every listing would be zero-filled and faulted in page by
// page each time, where a kept one is written over in place. At most maxKept buffers of at
// most maxBytes each are kept; beyond that a buffer is simply freed. Thread-safe.
//
// The pages held for sending are bounded together (pageBudget bytes, the same kind of budget
// as the bodies'): a page reserves its room before it is built, waiting up to pageWaitMs, so
// no number of slow readers of a big listing makes the server hold more than the budget.
class PageBufferPool {
public:
    explicit PageBufferPool(std::size_t maxKept = 4, std::size_t maxBytes = std::size_t{64} << 20,
                            std::int64_t pageBudget = std::int64_t{64} << 20, int pageWaitMs = 10000);

    const std::shared_ptr<BodyBudget>& Budget() const { return budget_; }
    int PageWaitMs() const { return pageWaitMs_; }

    // A kept buffer (its content is junk, its room warm), or an empty one.
    std::string Take();
    // Hands a buffer back once nothing refers to its content any more.
    void Give(std::string buffer);

private:
    const std::size_t maxKept_;
    const std::size_t maxBytes_;
    const std::shared_ptr<BodyBudget> budget_;
    const int pageWaitMs_;
    std::mutex mutex_;
    std::vector<std::string> kept_;
};

// No room for a page in the budget within the wait: the answer is 503.
class NoRoomForPage : public std::runtime_error {
public:
    NoRoomForPage() : std::runtime_error("No room for the page.") {}
};

}  // namespace tolvex::http
