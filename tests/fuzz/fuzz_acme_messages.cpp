// Whatever an ACME server sends: every parser either gives a checked struct or throws the
// Polish AcmeError, nothing else; what it gives holds only http(s) addresses without blanks,
// tokens safe in a path and details fit to show.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "certs/AcmeMessages.h"

namespace {

using namespace tolvex::certs;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckUrl(const std::string& url) {
    std::string scheme = url.substr(0, url.find("://"));
    for (char& c : scheme) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    Check((scheme == "http" || scheme == "https") && url.size() > scheme.size() + 3);
    for (const char c : url) {
        Check(static_cast<unsigned char>(c) > 0x20 && c != 0x7F);
    }
}

void CheckShowable(const std::string& text) {
    Check(text.size() <= 300 + 3);
    for (const char c : text) {
        Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    }
}

void CheckProblem(const std::optional<AcmeProblem>& problem) {
    if (problem) {
        CheckShowable(problem->Type);
        CheckShowable(problem->Detail);
    }
}

void CheckChallenge(const AcmeChallenge& challenge) {
    CheckUrl(challenge.Url);
    if (challenge.Type == "http-01") {
        Check(!challenge.Token.empty());
        Check(challenge.Token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") ==
              std::string::npos);
    }
    CheckProblem(challenge.Error);
}

// Runs one parser: an AcmeError starting with "ACME: " is a fine outcome, any other exception
// ends the run (libFuzzer reports it).
template <typename Parse>
void Try(Parse parse) {
    try {
        parse();
    } catch (const AcmeError& error) {
        Check(std::string_view(error.what()).starts_with("ACME: nieprawidłowa odpowiedź serwera ("));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Try([&] {
        const AcmeDirectory directory = ParseAcmeDirectory(text);
        CheckUrl(directory.NewNonce);
        CheckUrl(directory.NewAccount);
        CheckUrl(directory.NewOrder);
    });
    Try([&] { ParseAcmeAccount(text); });
    Try([&] {
        const AcmeOrder order = ParseAcmeOrder(text);
        Check(!order.Authorizations.empty());
        for (const std::string& url : order.Authorizations) {
            CheckUrl(url);
        }
        CheckUrl(order.Finalize);
        if (order.Status == AcmeStatus::Valid) {
            CheckUrl(order.Certificate);
        }
        CheckProblem(order.Error);
    });
    Try([&] {
        const AcmeAuthorization authorization = ParseAcmeAuthorization(text);
        for (const AcmeChallenge& challenge : authorization.Challenges) {
            CheckChallenge(challenge);
        }
    });
    Try([&] { CheckChallenge(ParseAcmeChallenge(text)); });
    Try([&] { CheckProblem(ParseAcmeProblem(text)); });
    ParseRetryAfter(text, 1796601600);
    return 0;
}
