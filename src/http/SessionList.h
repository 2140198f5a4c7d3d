#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http/Session.h"
#include "http/SessionCleanerThread.h"

namespace tolvex::http {

using SessionCallback = std::function<void(Session& session)>;

// Name of the cookie that carries the session identifier.
inline constexpr const char* SessionCookieName = "IDHTTPSESSIONID";

// 15 characters drawn uniformly from the first 61 of
// "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM1234567890" by the system's secure
// random source: identifiers must neither repeat for clients of the same moment nor be guessable.
std::string MakeSessionId();

// The server's sessions under one lock. OnSessionEnd is raised exactly once per session: by the
// look-up or purge that finds it stale, by ClearSessions, or by Session::End.
class SessionList {
public:
    SessionList();
    ~SessionList();  // clears first (OnSessionEnd for each)
    SessionList(const SessionList&) = delete;
    SessionList& operator=(const SessionList&) = delete;

    std::atomic<int> TimeOut{0};     // ms of idleness after which a session is stale
    SessionCallback OnSessionStart;  // set before the server starts its threads
    SessionCallback OnSessionEnd;    // raised while the list's lock is held
    // The clock of LastAccess; tests put a hand-driven one here.
    std::function<SessionClock::time_point()> Now = [] { return SessionClock::now(); };

    // Creates the session, raises OnSessionStart with it (outside the lock), then appends it.
    std::shared_ptr<Session> NewSession(const std::string& peerAddress, const std::string& sessionId);
    // The first session with that identifier (ignoring case) and, when peerAddress is not empty,
    // that address; renewed. Stale sessions met on the way are ended. None: nullptr.
    std::shared_ptr<Session> LookupSession(std::string_view sessionId, std::string_view peerAddress);
    // Ends every session (all) or every stale one, from the last to the first.
    void PurgeSessions(bool all);
    // Ends this session if it is still listed; false when it was not.
    bool RemoveSession(Session& session);
    void ClearSessions();
    std::size_t Count() const;

private:
    void Discard(std::size_t index);  // lock held

    mutable std::mutex lock_;
    std::vector<std::shared_ptr<Session>> sessions_;
};

}  // namespace tolvex::http
