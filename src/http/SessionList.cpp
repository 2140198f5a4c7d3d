/*
 * Makes session identifiers from getrandom and keeps the session list under one lock: each way out
 * of the list (a stale entry met by a look-up, a purge, Session::End, a clear) goes through
 * Discard, which raises OnSessionEnd, then detaches and unlists the session. NewSession runs
 * OnSessionStart before locking, so a callback that throws leaves nothing listed.
 */
#include "http/SessionList.h"

#include <sys/random.h>

#include <cerrno>

#include "http/Error.h"
#include "platform/AsciiText.h"

namespace tolvex::http {

namespace {

constexpr std::string_view SessionIdCharacters = "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM1234567890";
constexpr std::size_t SessionIdCandidates = 61;  // the final "0" is never drawn
constexpr std::size_t SessionIdLength = 15;

void FillRandom(unsigned char* bytes, std::size_t count) {
    // getrandom may return fewer bytes than asked, so the loop advances by what it got; an
    // interrupted call is retried.
    while (count > 0) {
        ssize_t got = ::getrandom(bytes, count, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Error("Cannot read the system's random source.");
        }
        bytes += got;
        count -= static_cast<std::size_t>(got);
    }
}

}  // namespace

std::string MakeSessionId() {
    // Bytes of 244 and more are thrown away so that each of the 61 characters is equally likely.
    constexpr unsigned limit = 256 - 256 % SessionIdCandidates;
    std::string id;
    id.reserve(SessionIdLength);
    unsigned char bytes[32];
    // Whole 32-byte batches are drawn until 15 characters are accepted; bytes left over in the
    // last batch are ignored.
    while (id.size() < SessionIdLength) {
        FillRandom(bytes, sizeof bytes);
        for (unsigned char byte : bytes) {
            if (byte < limit && id.size() < SessionIdLength) {
                id.push_back(SessionIdCharacters[byte % SessionIdCandidates]);
            }
        }
    }
    return id;
}

SessionList::SessionList() { sessions_.reserve(128); }

SessionList::~SessionList() { ClearSessions(); }

std::shared_ptr<Session> SessionList::NewSession(const std::string& peerAddress, const std::string& sessionId) {
    auto session = std::make_shared<Session>(this, sessionId, peerAddress, Now());
    if (OnSessionStart) {
        OnSessionStart(*session);
    }
    std::lock_guard<std::mutex> guard(lock_);
    sessions_.push_back(session);
    return session;
}

std::shared_ptr<Session> SessionList::LookupSession(std::string_view sessionId, std::string_view peerAddress) {
    std::lock_guard<std::mutex> guard(lock_);
    SessionClock::time_point now = Now();
    std::size_t i = 0;
    while (i < sessions_.size()) {
        Session& session = *sessions_[i];
        // Stale sessions are ended as the scan meets them, even ones with another identifier.
        if (session.IsStale(now)) {
            Discard(i);  // the next session now stands at i
            continue;
        }
        if (platform::SameTextIgnoringCase(session.SessionId, sessionId) &&
            (peerAddress.empty() || platform::SameTextIgnoringCase(session.PeerAddress, peerAddress))) {
            session.Touch(now);
            return sessions_[i];
        }
        ++i;
    }
    return nullptr;
}

void SessionList::PurgeSessions(bool all) {
    std::lock_guard<std::mutex> guard(lock_);
    SessionClock::time_point now = Now();
    // Backwards, so erasing at i never shifts an index still to be visited.
    for (std::size_t i = sessions_.size(); i-- > 0;) {
        if (all || sessions_[i]->IsStale(now)) {
            Discard(i);
        }
    }
}

bool SessionList::RemoveSession(Session& session) {
    std::lock_guard<std::mutex> guard(lock_);
    for (std::size_t i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i].get() == &session) {
            Discard(i);
            return true;
        }
    }
    return false;
}

void SessionList::ClearSessions() {
    std::lock_guard<std::mutex> guard(lock_);
    for (std::size_t i = sessions_.size(); i-- > 0;) {
        Discard(i);
    }
    // shrink_to_fit asks to give back what a large list grew to; reserve then restores room for
    // 128.
    sessions_.shrink_to_fit();
    sessions_.reserve(128);
}

std::size_t SessionList::Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return sessions_.size();
}

void SessionList::Discard(std::size_t index) {
    // The copy keeps the session alive through EndNotify and the erase, even when the list held
    // its last reference.
    std::shared_ptr<Session> session = sessions_[index];
    auto drop = [&] {
        session->Detach();
        sessions_.erase(sessions_.begin() + static_cast<std::ptrdiff_t>(index));
    };
    try {
        session->EndNotify();
    } catch (...) {
        drop();
        throw;
    }
    // A request that still holds the session keeps it usable; it is just no longer listed.
    drop();
}

}  // namespace tolvex::http
