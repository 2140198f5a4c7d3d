/*
 * Implements a session's staleness test, its one-time end notification and its removal, each
 * through the owning list returned by Owner(). A session without an owner is never stale and
 * raises nothing.
 */
#include "http/TIdHTTPSession.h"

#include "http/TIdHTTPSessionList.h"

namespace tolvex {

TIdHTTPSession::TIdHTTPSession(TIdHTTPSessionList* owner, std::string sessionId, std::string peerAddress,
                               TIdSessionClock::time_point now)
    : SessionId(std::move(sessionId)), PeerAddress(std::move(peerAddress)), owner_(owner), lastAccess_(now) {}

bool TIdHTTPSession::IsStale(TIdSessionClock::time_point now) const {
    TIdHTTPSessionList* owner = Owner();
    if (owner == nullptr) {
        return false;
    }
    auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - LastAccess()).count();
    // Idle time is taken in whole milliseconds. With TimeOut 1000, a session idle for 1000 ms is
    // not yet stale; at 1001 ms it is.
    return idle > owner->TimeOut.load();
}

void TIdHTTPSession::EndNotify() {
    TIdHTTPSessionList* owner = Owner();
    // exchange lets only the first caller through, so OnSessionEnd fires at most once however many
    // paths reach here.
    if (owner == nullptr || endNotified_.exchange(true)) {
        return;
    }
    if (owner->OnSessionEnd) {
        owner->OnSessionEnd(*this);
    }
}

void TIdHTTPSession::End() {
    if (TIdHTTPSessionList* owner = Owner()) {
        owner->RemoveSession(*this);
    }
}

}  // namespace tolvex
