/*
 * Feeds the ACME message parsers and builders sample server answers and user input. Directory,
 * order, authorization, challenge, account and problem documents must parse into their structs,
 * and each malformed answer must become an AcmeError whose Polish text names the kind of answer
 * and the fault. Problem details are cleaned and shortened for display, and Retry-After is read as
 * seconds or as an HTTP date against a given now. Domain names, e-mail addresses and request
 * payloads are checked and built. ErrorOf turns each expected throw into its text so the cases can
 * be kept in tables.
 */
#include "certs/AcmeMessages.h"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include <gtest/gtest.h>

namespace tolvex::certs {
namespace {

// The text of the AcmeError a call throws; empty when it throws nothing.
std::string ErrorOf(const std::function<void()>& call) {
    // Only AcmeError is caught, so any other exception leaves the test and fails it; this is how
    // the malformed-answer table shows that nothing else escapes.
    try {
        call();
    } catch (const AcmeError& error) {
        return error.what();
    }
    // An empty result means nothing was thrown. No expected message in these tests is empty, so a
    // call that should throw but does not fails the comparison.
    return {};
}

TEST(AcmeMessagesTest, DirectoryOfARealCa) {
    // A complete directory with members beyond the three URLs the struct keeps still parses, and
    // only those three plus the external-account flag are checked.
    const AcmeDirectory directory = ParseAcmeDirectory(R"({
        "keyChange": "https://ca.test/rollover-account-key",
        "meta": {"externalAccountRequired": false, "termsOfService": "data:text/plain,Do%20what%20thou%20wilt"},
        "newAccount": "https://ca.test/sign-me-up", "newNonce": "https://ca.test/nonce-plz",
        "newOrder": "https://ca.test/order-plz", "revokeCert": "https://ca.test/revoke-cert"})");
    EXPECT_EQ(directory.NewNonce, "https://ca.test/nonce-plz");
    EXPECT_EQ(directory.NewAccount, "https://ca.test/sign-me-up");
    EXPECT_EQ(directory.NewOrder, "https://ca.test/order-plz");
    EXPECT_FALSE(directory.ExternalAccountRequired);
    // The flag comes from inside meta, and http URLs are accepted here as well as https.
    EXPECT_TRUE(ParseAcmeDirectory(R"({"newNonce":"http://a/1","newAccount":"http://a/2","newOrder":"http://a/3",
                                       "meta":{"externalAccountRequired":true}})")
                    .ExternalAccountRequired);
}

TEST(AcmeMessagesTest, OrderAuthorizationAndChallenge) {
    const AcmeOrder order = ParseAcmeOrder(R"({"status":"valid","expires":"2026-12-14T07:00:00Z",
        "identifiers":[{"type":"dns","value":"www.przyklad.pl"}],
        "authorizations":["https://ca.test/authZ/a1","https://ca.test/authZ/a2"],
        "finalize":"https://ca.test/finalize-order/o1","certificate":"https://ca.test/certZ/c1"})");
    EXPECT_EQ(order.Status, AcmeStatus::Valid);
    EXPECT_EQ(order.Authorizations, (std::vector<std::string>{"https://ca.test/authZ/a1", "https://ca.test/authZ/a2"}));
    EXPECT_EQ(order.Finalize, "https://ca.test/finalize-order/o1");
    EXPECT_EQ(order.Certificate, "https://ca.test/certZ/c1");
    // An order with no error member leaves Error empty.
    EXPECT_FALSE(order.Error);

    const AcmeOrder failed = ParseAcmeOrder(R"({"status":"invalid","authorizations":["https://ca.test/a"],
        "finalize":"https://ca.test/f","error":{"type":"urn:ietf:params:acme:error:unauthorized",
        "detail":"Brak\u0000 dost\u0119pu\n","status":403}})");
    ASSERT_TRUE(failed.Error);
    EXPECT_EQ(failed.Error->Type, "urn:ietf:params:acme:error:unauthorized");
    // Cleaning worked through: the NUL becomes a space, which next to the existing space makes
    // two, and the trailing newline becomes a space. The escaped non-ASCII letter survives as
    // UTF-8.
    EXPECT_EQ(failed.Error->Detail, "Brak  dostępu ");

    // The dns-01 challenge's token with a slash and the tls-alpn-01 challenge with no token both
    // pass here, while the table below shows an http-01 challenge without a token failing.
    const AcmeAuthorization authorization = ParseAcmeAuthorization(R"({"status":"pending",
        "identifier":{"type":"dns","value":"www.przyklad.pl"},"expires":"2026-12-14T07:00:00Z",
        "challenges":[
          {"type":"dns-01","url":"https://ca.test/chalZ/1","status":"pending","token":"a/b"},
          {"type":"http-01","url":"https://ca.test/chalZ/2","status":"pending","token":"Xq_3-9zK"},
          {"type":"tls-alpn-01","url":"https://ca.test/chalZ/3","status":"invalid",
           "error":{"detail":"Timeout"}}]})");
    EXPECT_EQ(authorization.Domain, "www.przyklad.pl");
    EXPECT_EQ(authorization.Status, AcmeStatus::Pending);
    // With no wildcard member in the answer, Wildcard reads false.
    EXPECT_FALSE(authorization.Wildcard);
    ASSERT_EQ(authorization.Challenges.size(), 3u);
    EXPECT_EQ(authorization.Challenges[1].Type, "http-01");
    EXPECT_EQ(authorization.Challenges[1].Url, "https://ca.test/chalZ/2");
    EXPECT_EQ(authorization.Challenges[1].Token, "Xq_3-9zK");
    EXPECT_EQ(authorization.Challenges[2].Status, AcmeStatus::Invalid);
    // A challenge's error may carry only a detail, with no type.
    EXPECT_EQ(authorization.Challenges[2].Error->Detail, "Timeout");

    const AcmeChallenge challenge =
        ParseAcmeChallenge(R"({"type":"http-01","url":"https://ca.test/c","status":"processing","token":"t"})");
    EXPECT_EQ(challenge.Status, AcmeStatus::Processing);
    // The account answer is read only for its status here; contact and orders are accepted
    // alongside it.
    EXPECT_EQ(ParseAcmeAccount(R"({"status":"valid","contact":["mailto:a@b.pl"],"orders":"https://ca.test/o"})").Status,
              AcmeStatus::Valid);
}

TEST(AcmeMessagesTest, ProblemDetailIsMadeFitToShow) {
    const AcmeProblem problem = ParseAcmeProblem(
        R"({"type":"urn:ietf:params:acme:error:badNonce","detail":"JWS has an invalid anti-replay nonce"})");
    EXPECT_EQ(problem.Type, "urn:ietf:params:acme:error:badNonce");
    EXPECT_EQ(problem.Detail, "JWS has an invalid anti-replay nonce");
    // cut at 300 bytes, never inside a letter
    const std::string longDetail = ParseAcmeProblem(R"({"detail":")" + std::string(299, 'a') + "ż\"}").Detail;
    EXPECT_EQ(longDetail, std::string(299, 'a') + "…");
    // A problem with no detail gives an empty text rather than an error.
    EXPECT_EQ(ParseAcmeProblem("{}").Detail, "");
}

// Whatever a server sends that is not what RFC 8555 describes gives a Polish error naming the
// answer and the fault; nothing else escapes.
TEST(AcmeMessagesTest, MalformedAnswersGiveAPolishError) {
    struct Case {
        std::function<void(std::string_view)> Parse;
        std::string Text;
        std::string Error;
    };
    const auto directory = [](std::string_view t) { ParseAcmeDirectory(t); };
    const auto order = [](std::string_view t) { ParseAcmeOrder(t); };
    const auto authorization = [](std::string_view t) { ParseAcmeAuthorization(t); };
    const auto challenge = [](std::string_view t) { ParseAcmeChallenge(t); };
    const auto account = [](std::string_view t) { ParseAcmeAccount(t); };
    const auto problem = [](std::string_view t) { ParseAcmeProblem(t); };
    // Shared prefixes, so each order and authorization case differs from a valid answer only in
    // the field under test.
    const std::string orderStart = R"({"status":"pending","finalize":"https://ca.test/f",)";
    const std::string authorizationStart = R"({"status":"pending","identifier":{"type":"dns","value":"a.pl"},)";
    // Directory cases: HTML, an empty body, a JSON array and an invalid UTF-8 byte all count as
    // "not a JSON object". A missing or non-string URL field is named in the message. A URL with a
    // non-http(s) scheme, a space or no host is rejected. Later cases cover unknown states for
    // each kind of answer, an empty authorizations list, a valid order without a certificate, and
    // an http-01 token that is empty or holds path characters.
    const Case cases[] = {
        {directory, "<html><body>Witaj</body></html>",
         "ACME: nieprawidłowa odpowiedź serwera (katalog): to nie jest obiekt JSON."},
        {directory, "", "ACME: nieprawidłowa odpowiedź serwera (katalog): to nie jest obiekt JSON."},
        {directory, R"(["https://ca.test"])",
         "ACME: nieprawidłowa odpowiedź serwera (katalog): to nie jest obiekt JSON."},
        {directory, R"({"newNonce":"https://a/1","newAccount":"https://a/2"})",
         "ACME: nieprawidłowa odpowiedź serwera (katalog): brak pola „newOrder”."},
        {directory, R"({"newNonce":"https://a/1","newAccount":"https://a/2","newOrder":7})",
         "ACME: nieprawidłowa odpowiedź serwera (katalog): pole „newOrder” ma zły typ."},
        {directory, R"({"newNonce":"file:///etc/passwd","newAccount":"https://a/2","newOrder":"https://a/3"})",
         "ACME: nieprawidłowa odpowiedź serwera (katalog): pole „newNonce” nie jest adresem http ani https."},
        {directory, R"({"newNonce":"https://a/1 b","newAccount":"https://a/2","newOrder":"https://a/3"})",
         "ACME: nieprawidłowa odpowiedź serwera (katalog): pole „newNonce” nie jest adresem http ani https."},
        {directory, R"({"newNonce":"https://","newAccount":"https://a/2","newOrder":"https://a/3"})",
         "ACME: nieprawidłowa odpowiedź serwera (katalog): pole „newNonce” nie jest adresem http ani https."},
        {directory, R"({"newNonce":"https://a/1","newAccount":"https://a/2","newOrder":"https://a/3","meta":[]})",
         "ACME: nieprawidłowa odpowiedź serwera (katalog): pole „meta” ma zły typ."},
        {directory, "{\"newNonce\":\"https://a/\xff\"}",
         "ACME: nieprawidłowa odpowiedź serwera (katalog): to nie jest obiekt JSON."},
        {account, R"({"status":"pending"})", "ACME: nieprawidłowa odpowiedź serwera (konto): nieznany stan „pending”."},
        {account, R"({"contact":[]})", "ACME: nieprawidłowa odpowiedź serwera (konto): brak pola „status”."},
        {order, orderStart + R"("authorizations":[]})",
         "ACME: nieprawidłowa odpowiedź serwera (zamówienie): pole „authorizations” jest puste."},
        {order, orderStart + R"("authorizations":[5]})",
         "ACME: nieprawidłowa odpowiedź serwera (zamówienie): pole „authorizations” ma zły typ."},
        {order, orderStart + R"("authorizations":"https://ca.test/a"})",
         "ACME: nieprawidłowa odpowiedź serwera (zamówienie): pole „authorizations” ma zły typ."},
        {order, R"({"status":"valid","finalize":"https://ca.test/f","authorizations":["https://ca.test/a"]})",
         "ACME: nieprawidłowa odpowiedź serwera (zamówienie): brak pola „certificate”."},
        {order, R"({"status":"deactivated","finalize":"https://ca.test/f","authorizations":["https://ca.test/a"]})",
         "ACME: nieprawidłowa odpowiedź serwera (zamówienie): nieznany stan „deactivated”."},
        {order, orderStart + R"("authorizations":["https://ca.test/a"],"error":"zle"})",
         "ACME: nieprawidłowa odpowiedź serwera (zamówienie): pole „error” ma zły typ."},
        {authorization, authorizationStart + R"("challenges":{}})",
         "ACME: nieprawidłowa odpowiedź serwera (autoryzacja): pole „challenges” ma zły typ."},
        {authorization, authorizationStart + R"("challenges":["x"]})",
         "ACME: nieprawidłowa odpowiedź serwera (autoryzacja): pole „challenges” ma zły typ."},
        {authorization, R"({"status":"pending","challenges":[]})",
         "ACME: nieprawidłowa odpowiedź serwera (autoryzacja): brak pola „identifier”."},
        {authorization,
         authorizationStart + R"("challenges":[{"type":"http-01","url":"https://c","status":"pending"}]})",
         "ACME: nieprawidłowa odpowiedź serwera (autoryzacja): brak pola „token”."},
        {challenge, R"({"type":"http-01","url":"https://c","status":"pending","token":"../../etc"})",
         "ACME: nieprawidłowa odpowiedź serwera (wyzwanie): token wyzwania http-01 zawiera niedozwolone znaki."},
        {challenge, R"({"type":"http-01","url":"https://c","status":"pending","token":""})",
         "ACME: nieprawidłowa odpowiedź serwera (wyzwanie): token wyzwania http-01 zawiera niedozwolone znaki."},
        {challenge, R"({"type":"http-01","url":"https://c","status":"ready","token":"t"})",
         "ACME: nieprawidłowa odpowiedź serwera (wyzwanie): nieznany stan „ready”."},
        {challenge, R"({"type":"http-01","status":"valid","token":"t"})",
         "ACME: nieprawidłowa odpowiedź serwera (wyzwanie): brak pola „url”."},
        {problem, "Internal Server Error",
         "ACME: nieprawidłowa odpowiedź serwera (opis błędu): to nie jest obiekt JSON."},
        {problem, R"({"detail":["x"]})",
         "ACME: nieprawidłowa odpowiedź serwera (opis błędu): pole „detail” ma zły typ."},
    };
    for (const Case& c : cases) {
        // Streaming c.Text names the failing case in the test output.
        EXPECT_EQ(ErrorOf([&] { c.Parse(c.Text); }), c.Error) << c.Text;
    }
}

TEST(AcmeMessagesTest, RetryAfterInSecondsOrAsADate) {
    constexpr std::int64_t kNow = 1796601600;  // Mon, 07 Dec 2026 00:00:00 GMT
    // A number with surrounding spaces is trimmed. An HTTP date gives its distance from kNow, so
    // one 30 seconds ahead gives 30 and one a day earlier gives 0, not a negative value. Empty,
    // negative, non-numeric and overflowing values give nullopt.
    const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
        {"3", 3},
        {" 120 ", 120},
        {"Mon, 07 Dec 2026 00:00:30 GMT", 30},
        {"Sun, 06 Dec 2026 00:00:00 GMT", 0},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"soon", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [value, seconds] : cases) {
        EXPECT_EQ(ParseRetryAfter(value, kNow), seconds) << value;
    }
}

TEST(AcmeMessagesTest, DomainNamesAskedFor) {
    // The name is lowercased before use.
    EXPECT_EQ(AcmeDomainName("WWW.Przyklad.PL"), "www.przyklad.pl");
    // A single trailing dot, marking a fully qualified name, is removed.
    EXPECT_EQ(AcmeDomainName("dom-1.ddns.net."), "dom-1.ddns.net");
    // The rejected names are an empty name, a single label, a wildcard, a label starting or ending
    // with a hyphen, an empty label, a slash, non-ASCII letters, a space, and a 64-character
    // label, one over the DNS limit of 63.
    for (const std::string& bad :
         std::vector<std::string>{"", "localhost", "*.przyklad.pl", "-a.pl", "a-.pl", "a..pl", "a.pl/x", "zażółć.pl",
                                  "a b.pl", std::string(64, 'a') + ".pl"}) {
        // The message quotes the rejected input exactly as given, not lowercased or trimmed.
        EXPECT_EQ(ErrorOf([&] { AcmeDomainName(bad); }), "ACME: nieprawidłowa nazwa domeny „" + bad + "”.") << bad;
    }
}

TEST(AcmeMessagesTest, Payloads) {
    using Json = nlohmann::json;
    // An address becomes a single mailto: contact, and an empty address leaves contact out
    // entirely while still agreeing to the terms.
    EXPECT_EQ(Json::parse(NewAccountPayload("jan@przyklad.pl")),
              Json::parse(R"({"termsOfServiceAgreed":true,"contact":["mailto:jan@przyklad.pl"]})"));
    EXPECT_EQ(Json::parse(NewAccountPayload("")), Json::parse(R"({"termsOfServiceAgreed":true})"));
    // The rejected addresses have no domain part, no local part, two @ signs, a space, a query
    // part, or a non-ASCII letter.
    for (const std::string bad :
         {"jan", "@przyklad.pl", "jan@", "jan@a@b", "jan kowalski@a.pl", "jan@a.pl?x=1", "jań@a.pl"}) {
        EXPECT_EQ(ErrorOf([&] { NewAccountPayload(bad); }), "ACME: nieprawidłowy adres e-mail „" + bad + "”.") << bad;
    }
    EXPECT_EQ(Json::parse(NewOrderPayload("www.przyklad.pl")),
              Json::parse(R"({"identifiers":[{"type":"dns","value":"www.przyklad.pl"}]})"));
    // The CSR text is placed as given, so the caller must already have base64url-encoded it.
    EXPECT_EQ(Json::parse(FinalizePayload("MIIB")), Json::parse(R"({"csr":"MIIB"})"));
}

}  // namespace
}  // namespace tolvex::certs
