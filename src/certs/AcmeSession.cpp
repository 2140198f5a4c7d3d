/*
 * Sends signed ACME POSTs with nonce bookkeeping, and turns refused answers into AcmeError texts.
 * TakeNonce and Post share nonce_: each reply leaves its Replay-Nonce there, and the next request
 * takes it. Only when nonce_ is empty is a new nonce fetched with a HEAD to newNonce. ProblemOf
 * and ThrowRejected read a failed answer's problem document to build the message.
 */
#include "certs/AcmeSession.h"

#include <utility>

namespace tolvex::certs {
namespace {

constexpr std::string_view kBadNonce = "urn:ietf:params:acme:error:badNonce";

// A server's detail as the end of our sentence: one full stop, not two.
std::string AsSentenceEnd(const std::string& detail) {
    if (!detail.empty() &&
        (detail.back() == '.' || detail.back() == '!' || detail.back() == '?' || detail.ends_with("…"))) {
        return detail;
    }
    return detail + ".";
}

}  // namespace

AcmeSession::AcmeSession(AcmeTransport& transport, const AcmeAccountKey& key, std::string newNonceUrl)
    : transport_(transport), key_(key), newNonceUrl_(std::move(newNonceUrl)) {}

std::string AcmeSession::TakeNonce() {
    if (nonce_.empty()) {
        const AcmeReply reply = transport_.Head(newNonceUrl_);
        // TakeHeader stores no nonce unless it is base64url, so an invalid one also lands here.
        if (reply.ReplayNonce.empty()) {
            throw AcmeError("ACME: serwer nie podał jednorazowego numeru żądania (nonce) pod adresem " + newNonceUrl_ +
                            " (kod HTTP " + std::to_string(reply.Status) + ").");
        }
        nonce_ = reply.ReplayNonce;
    }
    // Taking the nonce leaves nonce_ empty, so no nonce is ever sent twice, even if signing or
    // sending then fails.
    return std::exchange(nonce_, std::string());
}

AcmeReply AcmeSession::Post(const std::string& url, std::string_view payload, const std::string& rejected,
                            const std::string& accept) {
    // Only a badNonce refusal on the first attempt is retried, so at most two POSTs are made.
    for (int attempt = 0;; ++attempt) {
        const std::string body = SignedAcmeRequest(key_, url, TakeNonce(), accountUrl_, payload);
        AcmeReply reply = transport_.Post(url, body, accept);
        // Stored from every reply, failed ones included. An empty value makes the next TakeNonce
        // fetch a new nonce.
        nonce_ = reply.ReplayNonce;
        if (reply.Status >= 200 && reply.Status < 300) {
            return reply;
        }
        const std::optional<AcmeProblem> problem = ProblemOf(reply);
        if (attempt == 0 && problem && problem->Type == kBadNonce) {
            continue;
        }
        ThrowRejected(rejected, reply);
    }
}

std::optional<AcmeProblem> ProblemOf(const AcmeReply& reply) {
    try {
        return ParseAcmeProblem(reply.Body);
    } catch (const AcmeError&) {
        return std::nullopt;  // an error page of a proxy, an empty body: the status says it
    }
}

void ThrowRejected(const std::string& what, const AcmeReply& reply) {
    const std::optional<AcmeProblem> problem = ProblemOf(reply);
    // A problem with a type but an empty detail falls through to the message with the HTTP status.
    if (problem && !problem->Detail.empty()) {
        ThrowRejected(what, problem);
    }
    throw AcmeError("ACME: serwer odrzucił " + what + " (kod HTTP " + std::to_string(reply.Status) + ").");
}

void ThrowRejected(const std::string& what, const std::optional<AcmeProblem>& problem) {
    if (problem && !problem->Detail.empty()) {
        throw AcmeError("ACME: serwer odrzucił " + what + ": " + AsSentenceEnd(problem->Detail));
    }
    throw AcmeError("ACME: serwer odrzucił " + what + ".");
}

}  // namespace tolvex::certs
