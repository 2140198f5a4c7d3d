#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tolvex::http {

// The bytes of request bodies the server holds in memory at once, over every connection.
// A body is read only after its bytes are reserved here, so no number of clients can make the
// server take more than the budget for bodies.
class BodyBudget {
public:
    explicit BodyBudget(std::int64_t capacity);
    BodyBudget(const BodyBudget&) = delete;
    BodyBudget& operator=(const BodyBudget&) = delete;

    std::int64_t Capacity() const { return capacity_; }
    std::int64_t InUse() const;

    // Takes bytes, waiting up to waitMs for others to give theirs back. False when they did
    // not fit in time (or never can: more than the whole budget).
    bool Reserve(std::int64_t bytes, int waitMs);
    void Release(std::int64_t bytes);

private:
    const std::int64_t capacity_;
    mutable std::mutex lock_;
    std::condition_variable released_;
    std::int64_t inUse_ = 0;
};

// Bytes of a BodyBudget held for one request, given back when it ends.
class BodyReservation {
public:
    BodyReservation() = default;
    BodyReservation(const BodyReservation&) = delete;
    BodyReservation& operator=(const BodyReservation&) = delete;
    ~BodyReservation() { Release(); }

    bool Take(const std::shared_ptr<BodyBudget>& budget, std::int64_t bytes, int waitMs);
    void Release();

private:
    std::shared_ptr<BodyBudget> budget_;
    std::int64_t bytes_ = 0;
};

}  // namespace tolvex::http
