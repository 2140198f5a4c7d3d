#include "request/LiveRowFeed.h"

#include <utility>

namespace tolvex::request {

void LiveRowFeed::Connect(Listener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void LiveRowFeed::Disconnect() {
    Listener old;
    {
        std::lock_guard lock(mutex_);
        old.swap(listener_);
    }
    // the old listener's captures are released outside the lock
}

bool LiveRowFeed::Listening() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(listener_);
}

void LiveRowFeed::Offer(std::string_view row) {
    // The call happens under the lock: that is what lets Disconnect promise that no call is
    // still running once it returns.
    std::lock_guard lock(mutex_);
    if (listener_) {
        listener_(std::string(row));
    }
}

}  // namespace tolvex::request
