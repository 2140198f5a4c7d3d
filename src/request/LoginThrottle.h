#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tolvex::request {

// Refused logins counted per client address group (platform::AddressGroup: an IPv6 address
// by its /64): after kFailureLimit refusals within kWindow, the group may not try again until
// the window from the first of those refusals has passed. Password guessing then runs at 10
// tries in 10 minutes instead of thousands a second. A success clears the group's count.
// The table holds at most `capacity` groups; a new group beyond that takes the place of the
// one refused longest ago, so an attacker with many addresses cannot grow it without bound
// (at worst it pushes out groups that were close to the limit). Thread-safe.
class LoginThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr int kFailureLimit = 10;
    static constexpr std::chrono::seconds kWindow{600};
    static constexpr std::size_t kDefaultCapacity = 16384;

    explicit LoginThrottle(Clock clock = &std::chrono::steady_clock::now, std::size_t capacity = kDefaultCapacity);

    // Whole seconds until the address may try a login again (rounded up); 0 when it may now.
    std::int64_t SecondsBlocked(std::string_view address) const;
    void Refused(std::string_view address);
    void Accepted(std::string_view address);

    std::size_t GroupCount() const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    // The last kFailureLimit refusals of a group, oldest overwritten first.
    struct Refusals {
        std::array<TimePoint, kFailureLimit> At{};
        int Count = 0;  // up to kFailureLimit
        int Next = 0;   // where the next refusal goes; once full, the oldest
        std::list<std::string>::iterator Age;
    };
    // The caller holds the lock.
    std::int64_t BlockedLocked(const Refusals& refusals, TimePoint now) const;

    Clock clock_;
    std::size_t capacity_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Refusals> groups_;
    std::list<std::string> byAge_;  // most recently refused first
    // Read without the lock: while nobody is refused, a login costs no lock.
    std::atomic<std::size_t> size_{0};
};

}  // namespace tolvex::request
