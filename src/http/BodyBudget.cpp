#include "http/BodyBudget.h"

#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tolvex::http {

namespace {

// The allocator keeps large freed blocks in per-thread pools and raises the size it maps for
// themselves to the largest block freed so far: after a burst of 16 MiB bodies on sixty
// threads it held half a gigabyte although the budget never let more than two bodies live at
// once. A block of a megabyte and more is mapped for itself and goes back to the system the
// moment it is freed, so the budget bounds what the process holds.
void ReturnLargeBlocksAtOnce() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
#endif
}

}  // namespace

BodyBudget::BodyBudget(std::int64_t capacity) : capacity_(capacity < 0 ? 0 : capacity) { ReturnLargeBlocksAtOnce(); }

std::int64_t BodyBudget::InUse() const {
    std::lock_guard<std::mutex> guard(lock_);
    return inUse_;
}

bool BodyBudget::Reserve(std::int64_t bytes, int waitMs) {
    if (bytes <= 0) {
        return true;
    }
    if (bytes > capacity_) {
        return false;
    }
    std::unique_lock<std::mutex> guard(lock_);
    bool fits = released_.wait_for(guard, std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs),
                                   [&] { return capacity_ - inUse_ >= bytes; });
    if (fits) {
        inUse_ += bytes;
    }
    return fits;
}

void BodyBudget::Release(std::int64_t bytes) {
    if (bytes <= 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        inUse_ -= bytes;
    }
    released_.notify_all();
}

bool BodyReservation::Take(const std::shared_ptr<BodyBudget>& budget, std::int64_t bytes, int waitMs) {
    Release();
    if (!budget || bytes <= 0) {
        return true;
    }
    if (!budget->Reserve(bytes, waitMs)) {
        return false;
    }
    budget_ = budget;
    bytes_ = bytes;
    return true;
}

void BodyReservation::Release() {
    if (budget_) {
        budget_->Release(bytes_);
        budget_.reset();
        bytes_ = 0;
    }
}

}  // namespace tolvex::http
