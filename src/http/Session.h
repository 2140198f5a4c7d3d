#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace tolvex::http {

class SessionList;

// Session ages are measured on the monotonic clock, so a change of the wall clock neither
// ends every session at once nor keeps one alive for ever.
using SessionClock = std::chrono::steady_clock;

// A session: a random identifier bound to the client's address, found again through the
// IDHTTPSESSIONID cookie and ended after TimeOut of its list without use. Held by shared_ptr,
// so a request keeps its session usable while the cleaner or a server stop ends it.
class Session {
public:
    Session(SessionList* owner, std::string sessionId, std::string peerAddress, SessionClock::time_point now);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string SessionId;      // 15 characters
    const std::string PeerAddress;    // the address of the client that created it
    std::vector<std::string> Values;  // the request handler's data; guard with Lock
    std::mutex Lock;                  // never taken by the engine

    // The list it belongs to; none once it has been ended.
    SessionList* Owner() const { return owner_.load(std::memory_order_acquire); }
    SessionClock::time_point LastAccess() const { return lastAccess_.load(std::memory_order_acquire); }
    void Touch(SessionClock::time_point now) { lastAccess_.store(now, std::memory_order_release); }

    // Longer than the owner's TimeOut since LastAccess (never stale once detached).
    bool IsStale(SessionClock::time_point now) const;
    // Raises the owner's OnSessionEnd, at most once in the session's life.
    void EndNotify();
    // Ends the session from the handler's side: OnSessionEnd once, then out of its list.
    void End();

private:
    friend class SessionList;
    void Detach() { owner_.store(nullptr, std::memory_order_release); }

    std::atomic<SessionList*> owner_;
    std::atomic<SessionClock::time_point> lastAccess_;
    std::atomic<bool> endNotified_{false};
};

}  // namespace tolvex::http
