/*
 * Implements a session's staleness check and its end notification, both through the owner pointer
 * that SessionList clears on detach, so a detached session is never stale and raises nothing.
 */
#include "http/Session.h"

#include "http/SessionList.h"

namespace tolvex::http {

Session::Session(SessionList* owner, std::string sessionId, std::string peerAddress, SessionClock::time_point now)
    : SessionId(std::move(sessionId)), PeerAddress(std::move(peerAddress)), owner_(owner), lastAccess_(now) {}

bool Session::IsStale(SessionClock::time_point now) const {
    SessionList* owner = Owner();
    if (owner == nullptr) {
        return false;
    }
    auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - LastAccess()).count();
    return idle > owner->TimeOut.load();
}

void Session::EndNotify() {
    SessionList* owner = Owner();
    // exchange lets only the first caller through, so End and a purge running at once raise
    // OnSessionEnd a single time.
    if (owner == nullptr || endNotified_.exchange(true)) {
        return;
    }
    if (owner->OnSessionEnd) {
        owner->OnSessionEnd(*this);
    }
}

void Session::End() {
    if (SessionList* owner = Owner()) {
        owner->RemoveSession(*this);
    }
}

}  // namespace tolvex::http
