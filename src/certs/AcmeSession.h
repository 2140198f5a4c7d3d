#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "certs/AcmeJws.h"
#include "certs/AcmeMessages.h"
#include "certs/AcmeTransport.h"

namespace tolvex::certs {

// The signed exchanges of one obtaining: every POST carries a fresh nonce (the one the last
// answer gave, else one fetched from newNonce) and is signed with the account key, by "jwk"
// until the account's URL is known and by "kid" after.
class AcmeSession {
public:
    AcmeSession(AcmeTransport& transport, const AcmeAccountKey& key, std::string newNonceUrl);

    void SetAccountUrl(std::string accountUrl) { accountUrl_ = std::move(accountUrl); }

    // A signed POST of payload (empty: a POST-as-GET). A 2xx answer is returned; a badNonce
    // refusal is tried once more with the nonce it brought; any other answer throws AcmeError
    // "ACME: serwer odrzucił REJECTED: DETAIL." (rejected names the step, in the accusative).
    AcmeReply Post(const std::string& url, std::string_view payload, const std::string& rejected,
                   const std::string& accept = "");

private:
    std::string TakeNonce();

    AcmeTransport& transport_;
    const AcmeAccountKey& key_;
    const std::string newNonceUrl_;
    std::string nonce_;
    std::string accountUrl_;
};

// The problem document of an answer, when its body is one.
std::optional<AcmeProblem> ProblemOf(const AcmeReply& reply);

// "ACME: serwer odrzucił WHAT: DETAIL." with the detail of the answer's problem document, or
// "ACME: serwer odrzucił WHAT (kod HTTP N)." when it has none.
[[noreturn]] void ThrowRejected(const std::string& what, const AcmeReply& reply);
// The same for a problem the server reported inside an object (an order's or a challenge's
// "error"), or "ACME: serwer odrzucił WHAT." without one.
[[noreturn]] void ThrowRejected(const std::string& what, const std::optional<AcmeProblem>& problem);

}  // namespace tolvex::certs
