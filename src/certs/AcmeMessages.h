#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "certs/AcmeError.h"

namespace tolvex::certs {

// The JSON an ACME server (RFC 8555) sends and the payloads we send it. Everything a server
// answers goes through the Parse functions below: pure, from the text to a struct whose
// every field has been checked, throwing AcmeError "ACME: nieprawidłowa odpowiedź serwera
// (WHAT): WHY." on anything malformed or missing, never anything else. Fields we do not use
// are ignored.

// The states of RFC 8555 section 7.1.6; each object accepts only the ones it can be in.
enum class AcmeStatus { Pending, Ready, Processing, Valid, Invalid, Deactivated, Expired, Revoked };

// A problem document (RFC 7807): what the server says went wrong. Detail is made fit to show
// (no control characters, at most 300 bytes, cut at a character).
struct AcmeProblem {
    std::string Type;  // e.g. "urn:ietf:params:acme:error:badNonce"; may be empty
    std::string Detail;
};

// URLs are http or https addresses without blanks or control characters.
struct AcmeDirectory {
    std::string NewNonce;
    std::string NewAccount;
    std::string NewOrder;
    bool ExternalAccountRequired = false;  // meta.externalAccountRequired
};

struct AcmeAccount {
    AcmeStatus Status = AcmeStatus::Valid;
};

struct AcmeOrder {
    AcmeStatus Status = AcmeStatus::Pending;
    std::vector<std::string> Authorizations;  // at least one
    std::string Finalize;
    std::string Certificate;  // present when Status is Valid
    std::optional<AcmeProblem> Error;
};

struct AcmeChallenge {
    std::string Type;  // "http-01", "dns-01", ...
    std::string Url;
    AcmeStatus Status = AcmeStatus::Pending;
    std::string Token;  // for http-01: base64url characters only, so it is safe in a path
    std::optional<AcmeProblem> Error;
};

struct AcmeAuthorization {
    std::string Domain;  // identifier.value
    AcmeStatus Status = AcmeStatus::Pending;
    bool Wildcard = false;
    std::vector<AcmeChallenge> Challenges;
};

AcmeDirectory ParseAcmeDirectory(std::string_view text);
AcmeAccount ParseAcmeAccount(std::string_view text);
AcmeOrder ParseAcmeOrder(std::string_view text);
AcmeAuthorization ParseAcmeAuthorization(std::string_view text);
AcmeChallenge ParseAcmeChallenge(std::string_view text);
AcmeProblem ParseAcmeProblem(std::string_view text);

// The seconds a Retry-After header value asks to wait (a number of seconds, or an HTTP date
// compared with now); nullopt when it is neither.
std::optional<std::int64_t> ParseRetryAfter(std::string_view value, std::int64_t now);

// The domain as asked for: lower-cased, checked to be a host name of at least two labels
// (letters, digits and "-", no wildcard). Throws AcmeError "ACME: nieprawidłowa nazwa domeny
// „NAME”." otherwise.
std::string AcmeDomainName(std::string_view domain);

// The payloads: a new account agreeing to the terms of service (with "mailto:EMAIL" as its
// contact when an address is given), a new order for one domain, the finalization with the
// CSR (DER, base64url).
std::string NewAccountPayload(std::string_view email);
std::string NewOrderPayload(std::string_view domain);
std::string FinalizePayload(std::string_view csrBase64Url);

}  // namespace tolvex::certs
