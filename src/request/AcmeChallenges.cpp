/*
 * Keeps http-01 challenge tokens and their key authorizations in one mutex-guarded map. Put and
 * Remove fill and empty it, and Answer reads it through Find on connection threads.
 */
#include "request/AcmeChallenges.h"

#include "http/Response.h"

namespace tolvex::request {

void AcmeChallenges::Put(const std::string& token, const std::string& keyAuthorization) {
    const std::lock_guard lock(mutex_);
    answers_[token] = keyAuthorization;
}

void AcmeChallenges::Remove(const std::string& token) {
    const std::lock_guard lock(mutex_);
    answers_.erase(token);
}

std::optional<std::string> AcmeChallenges::Find(std::string_view token) const {
    const std::lock_guard lock(mutex_);
    // The std::less<> comparator lets the string_view token be looked up without building a
    // std::string.
    const auto found = answers_.find(token);
    if (found == answers_.end()) {
        return std::nullopt;
    }
    // A copy is returned, so the answer stays usable after the lock is released or the token is
    // removed.
    return found->second;
}

std::size_t AcmeChallenges::Count() const {
    const std::lock_guard lock(mutex_);
    return answers_.size();
}

bool AcmeChallenges::Answer(std::string_view command, std::string_view requestPath, http::Response& response) const {
    if ((command != "GET" && command != "HEAD") || !requestPath.starts_with(kPathPrefix)) {
        return false;
    }
    // The path as received: a token is base64url, so an escaped form of it is no token of ours.
    std::optional<std::string> answer = Find(requestPath.substr(kPathPrefix.size()));
    if (!answer) {
        return false;
    }
    response.SetStatus(200);
    response.BodyType = "text/plain";
    response.BodyText = std::move(*answer);
    return true;
}

}  // namespace tolvex::request
