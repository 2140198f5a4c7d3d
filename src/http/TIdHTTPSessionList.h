#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http/TIdHTTPSession.h"
#include "http/TIdHTTPSessionCleanerThread.h"

namespace tolvex {

using TIdHTTPSessionEvent = std::function<void(TIdHTTPSession& Sender)>;

// Name of the cookie that carries the session identifier.
inline constexpr const char* SessionCookieName = "IDHTTPSESSIONID";

// 15 characters drawn uniformly from the first 61 of
// "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM1234567890" by the system's secure
// random source: identifiers must neither repeat for clients of the same moment nor be guessable.
std::string MakeSessionId();

// The server's sessions under one lock. OnSessionEnd is raised exactly once per session: by the
// look-up or purge that finds it stale, by ClearSessions, or by TIdHTTPSession::End.
class TIdHTTPSessionList {
public:
    TIdHTTPSessionList();
    ~TIdHTTPSessionList();  // clears first (OnSessionEnd for each)
    TIdHTTPSessionList(const TIdHTTPSessionList&) = delete;
    TIdHTTPSessionList& operator=(const TIdHTTPSessionList&) = delete;

    std::atomic<int> TimeOut{0};     // ms of idleness after which a session is stale
    TIdHTTPSessionEvent OnSessionStart;  // set before the server starts its threads
    TIdHTTPSessionEvent OnSessionEnd;    // raised while the list's lock is held
    // The clock of LastAccess; tests put a hand-driven one here.
    std::function<TIdSessionClock::time_point()> Now = [] { return TIdSessionClock::now(); };

    // Creates the session, raises OnSessionStart with it (outside the lock), then appends it.
    std::shared_ptr<TIdHTTPSession> NewSession(const std::string& peerAddress, const std::string& sessionId);
    // The first session with that identifier (ignoring case) and, when peerAddress is not empty,
    // that address; renewed. Stale sessions met on the way are ended. None: nullptr.
    std::shared_ptr<TIdHTTPSession> LookupSession(std::string_view sessionId, std::string_view peerAddress);
    // Ends every session (all) or every stale one, from the last to the first.
    void PurgeSessions(bool all);
    // Ends this session if it is still listed; false when it was not.
    bool RemoveSession(TIdHTTPSession& session);
    void ClearSessions();
    std::size_t Count() const;

private:
    void Discard(std::size_t index);  // lock held

    mutable std::mutex lock_;
    std::vector<std::shared_ptr<TIdHTTPSession>> sessions_;
};

}  // namespace tolvex
