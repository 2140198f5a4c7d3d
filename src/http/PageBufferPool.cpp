/*
 * Keeps a bounded stack of used listing buffers: Take pops the one given back last, or returns an
 * empty string when none is kept, and Give keeps a buffer only while fewer than maxKept are held
 * and its capacity is within maxBytes.
 */
#include "http/PageBufferPool.h"

#include <utility>

namespace tolvex::http {

PageBufferPool::PageBufferPool(std::size_t maxKept, std::size_t maxBytes, std::int64_t pageBudget, int pageWaitMs)
    : maxKept_(maxKept),
      maxBytes_(maxBytes),
      budget_(std::make_shared<BodyBudget>(pageBudget)),
      pageWaitMs_(pageWaitMs) {}

std::string PageBufferPool::Take() {
    std::lock_guard lock(mutex_);
    if (kept_.empty()) {
        return {};
    }
    std::string buffer = std::move(kept_.back());
    kept_.pop_back();
    return buffer;
}

void PageBufferPool::Give(std::string buffer) {
    // Capacity, not size, is tested, since capacity is the memory a kept buffer holds on to.
    if (buffer.capacity() > maxBytes_) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (kept_.size() < maxKept_) {
            kept_.push_back(std::move(buffer));
            return;
        }
    }
    // one too many is freed outside the lock
}

}  // namespace tolvex::http
