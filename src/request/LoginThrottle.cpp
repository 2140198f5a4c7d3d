/*
 * Keeps a ring of the last kFailureLimit refusal times for each address group. The groups live in
 * a map capped at capacity_, alongside a list ordered most recently refused first that picks which
 * group to evict. SecondsBlocked reads the ring, Refused records into it, and Accepted drops the
 * group. The map and list are touched only under mutex_, while size_ lets SecondsBlocked and
 * Accepted skip the lock when no group is stored.
 */
#include "request/LoginThrottle.h"

#include "platform/AddressGroup.h"

namespace tolvex::request {

LoginThrottle::LoginThrottle(Clock clock, std::size_t capacity)
    : clock_(std::move(clock)), capacity_(capacity == 0 ? 1 : capacity) {}

std::int64_t LoginThrottle::BlockedLocked(const Refusals& refusals, TimePoint now) const {
    if (refusals.Count < kFailureLimit) {
        return 0;
    }
    // Full: the oldest of the last kFailureLimit refusals is where the next one would go.
    const TimePoint free = refusals.At[static_cast<std::size_t>(refusals.Next)] + kWindow;
    if (now >= free) {
        return 0;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(free - now).count();
    // Rounds up to whole seconds: 299,800 ms gives 300.
    return (left + 999) / 1000;
}

std::int64_t LoginThrottle::SecondsBlocked(std::string_view address) const {
    // Zero means no group is stored, so no address can be blocked and the lock is not needed.
    if (size_.load(std::memory_order_relaxed) == 0) {
        return 0;
    }
    const std::string group = platform::AddressGroup(address);
    const TimePoint now = clock_();
    std::lock_guard lock(mutex_);
    const auto found = groups_.find(group);
    return found == groups_.end() ? 0 : BlockedLocked(found->second, now);
}

void LoginThrottle::Refused(std::string_view address) {
    std::string group = platform::AddressGroup(address);
    const TimePoint now = clock_();
    std::lock_guard lock(mutex_);
    auto found = groups_.find(group);
    if (found == groups_.end()) {
        // When the table is full, the group at byAge_'s back, the one refused longest ago, is
        // dropped first.
        if (groups_.size() >= capacity_) {
            groups_.erase(byAge_.back());
            byAge_.pop_back();
        }
        byAge_.push_front(group);
        found = groups_.emplace(std::move(group), Refusals{}).first;
        // Age points at the group's node in byAge_, so later refusals can move it to the front and
        // Accepted can erase it without searching.
        found->second.Age = byAge_.begin();
        size_.store(groups_.size(), std::memory_order_relaxed);
    } else {
        // splice relinks the node in place, so the stored Age iterator stays valid.
        byAge_.splice(byAge_.begin(), byAge_, found->second.Age);
    }
    Refusals& refusals = found->second;
    refusals.At[static_cast<std::size_t>(refusals.Next)] = now;
    // Next wraps at kFailureLimit, so once Count is full it indexes the oldest refusal, the one
    // BlockedLocked reads.
    refusals.Next = (refusals.Next + 1) % kFailureLimit;
    if (refusals.Count < kFailureLimit) {
        ++refusals.Count;
    }
}

void LoginThrottle::Accepted(std::string_view address) {
    if (size_.load(std::memory_order_relaxed) == 0) {
        return;
    }
    const std::string group = platform::AddressGroup(address);
    std::lock_guard lock(mutex_);
    if (const auto found = groups_.find(group); found != groups_.end()) {
        // Both the list node and the map entry go, keeping byAge_ and groups_ naming the same
        // groups.
        byAge_.erase(found->second.Age);
        groups_.erase(found);
        size_.store(groups_.size(), std::memory_order_relaxed);
    }
}

std::size_t LoginThrottle::GroupCount() const {
    std::lock_guard lock(mutex_);
    return groups_.size();
}

}  // namespace tolvex::request
