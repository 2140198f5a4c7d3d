/*
 * Turns the JSON an ACME server sends into checked structs, and builds the JSON payloads sent back
 * to it. Each Parse function makes a Reader named for the kind of answer and parses the text with
 * Document. It then pulls fields through Optional and Required, which Text, Url, Status and
 * Problem are built on. A missing required field, a wrong type or an unlisted state ends the parse
 * through Fail with an AcmeError that names that kind. Server text that can reach a message is
 * passed through ShowableText first. ParseRetryAfter and AcmeDomainName check header and user
 * input, and the Payload functions serialise requests with nlohmann::json.
 */
#include "certs/AcmeMessages.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "http/HttpDate.h"
#include "platform/AsciiText.h"

namespace tolvex::certs {
namespace {

using Json = nlohmann::json;

// Byte cap for a problem's type and detail; ShowableText may add a three-byte ellipsis on top of
// it.
constexpr std::size_t kMaxDetail = 300;

// ASCII only, whatever the process locale says of other bytes.
bool IsAsciiAlnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One kind of answer being read; every failure names it.
class Reader {
public:
    // Only the pointer is kept, so the name must outlive the Reader; every caller here passes a
    // string literal.
    explicit Reader(const char* what) : what_(what) {}

    // Being [[noreturn]] lets callers such as Status end without a return statement. Example:
    // Reader("konto").Fail("x") throws "ACME: nieprawidłowa odpowiedź serwera (konto): x.".
    [[noreturn]] void Fail(const std::string& why) const {
        throw AcmeError(std::string("ACME: nieprawidłowa odpowiedź serwera (") + what_ + "): " + why + ".");
    }

    Json Document(std::string_view text) const {
        // With exceptions turned off, a syntax error yields a discarded value instead of throwing
        // json::parse_error, so malformed text becomes an AcmeError like every other failure.
        Json document = Json::parse(text.begin(), text.end(), nullptr, false);
        // A well-formed top level that is not an object, such as an array or a number, is rejected
        // here too.
        if (document.is_discarded() || !document.is_object()) {
            Fail("to nie jest obiekt JSON");
        }
        return document;
    }

    const Json* Optional(const Json& object, const char* name, Json::value_t type) const {
        const auto found = object.find(name);
        // A JSON null counts the same as an absent field, so {"error": null} gives nullptr.
        if (found == object.end() || found->is_null()) {
            return nullptr;
        }
        // The type must match exactly; a present field of another type is a failure, never a
        // silent default.
        if (found->type() != type) {
            Fail(std::string("pole „") + name + "” ma zły typ");
        }
        // The pointer points into object and is valid only while that document lives.
        return &*found;
    }
    const Json& Required(const Json& object, const char* name, Json::value_t type) const {
        const Json* value = Optional(object, name, type);
        // Example: {"status": null} fails here with "brak pola „status”", not with a type error.
        if (value == nullptr) {
            Fail(std::string("brak pola „") + name + "”");
        }
        return *value;
    }

    std::string Text(const Json& object, const char* name) const {
        return Required(object, name, Json::value_t::string).get<std::string>();
    }
    std::string Url(const Json& object, const char* name) const { return CheckedUrl(Text(object, name), name); }
    std::string OptionalUrl(const Json& object, const char* name) const {
        const Json* value = Optional(object, name, Json::value_t::string);
        // An absent or null field gives an empty string; a present one must still pass CheckedUrl.
        return value ? CheckedUrl(value->get<std::string>(), name) : std::string();
    }
    std::string CheckedUrl(std::string url, const char* name) const {
        // With no ':' at all, find gives npos and the whole text becomes the "scheme", which then
        // fails the comparison.
        std::string scheme = url.substr(0, url.find(':'));
        std::transform(scheme.begin(), scheme.end(), scheme.begin(), platform::LowerAsciiLetter);
        const bool printable =
            std::all_of(url.begin(), url.end(), [](unsigned char c) { return c > 0x20 && c != 0x7F; });
        if ((scheme != "https" && scheme != "http") || url.size() <= scheme.size() + 3 ||
            url.compare(scheme.size(), 3, "://") != 0 || !printable) {
            Fail(std::string("pole „") + name + "” nie jest adresem http ani https");
        }
        return url;
    }

    AcmeStatus Status(const Json& object, std::initializer_list<AcmeStatus> allowed) const {
        static constexpr std::pair<std::string_view, AcmeStatus> kNames[] = {
            {"pending", AcmeStatus::Pending},       {"ready", AcmeStatus::Ready},
            {"processing", AcmeStatus::Processing}, {"valid", AcmeStatus::Valid},
            {"invalid", AcmeStatus::Invalid},       {"deactivated", AcmeStatus::Deactivated},
            {"expired", AcmeStatus::Expired},       {"revoked", AcmeStatus::Revoked},
        };
        const std::string name = Text(object, "status");
        for (const auto& [text, status] : kNames) {
            // A known name is accepted only if it is in allowed. Example: an order whose status is
            // "deactivated" fails with the same "nieznany stan" text as a made-up word.
            if (text == name && std::find(allowed.begin(), allowed.end(), status) != allowed.end()) {
                return status;
            }
        }
        // The name is cut to 40 bytes so that a long value cannot swamp the message.
        Fail("nieznany stan „" + ShowableText(name, 40) + "”");
    }

    std::optional<AcmeProblem> Problem(const Json& object, const char* name) const {
        const Json* problem = Optional(object, name, Json::value_t::object);
        if (problem == nullptr) {
            return std::nullopt;
        }
        return ProblemOf(*problem);
    }
    AcmeProblem ProblemOf(const Json& problem) const {
        // Both members are optional, so "{}" yields an empty problem; a type or detail of the
        // wrong JSON type still fails.
        const Json* type = Optional(problem, "type", Json::value_t::string);
        const Json* detail = Optional(problem, "detail", Json::value_t::string);
        return {type ? ShowableText(type->get<std::string>(), kMaxDetail) : std::string(),
                detail ? ShowableText(detail->get<std::string>(), kMaxDetail) : std::string()};
    }

    // A server's text made fit for a message: control characters become blanks, and it is cut
    // at a character boundary when longer than limit bytes. The parser has checked it is UTF-8.
    static std::string ShowableText(std::string text, std::size_t limit) {
        // Only single bytes below 0x20 and DEL are replaced. UTF-8 multibyte sequences use bytes
        // of 0x80 and above, so they are left intact.
        for (char& c : text) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                c = ' ';
            }
        }
        if (text.size() > limit) {
            std::size_t cut = limit;
            // Steps back over continuation bytes (10xxxxxx) so that the cut falls on the start of
            // a character. Example: limit 3 on "ąą" (C4 85 C4 85): text[3] is 0x85, so cut becomes
            // 2 and the result is "ą…".
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
                --cut;
            }
            text.resize(cut);
            text += "…";
        }
        return text;
    }

private:
    const char* what_;
};

bool IsBase64UrlText(std::string_view text) {
    // An empty string passes; ChallengeOf checks for emptiness itself.
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return IsAsciiAlnum(c) || c == '-' || c == '_'; });
}

AcmeChallenge ChallengeOf(const Reader& reader, const Json& object) {
    AcmeChallenge challenge;
    // The type is cut to 40 bytes before the comparison with "http-01", so the stored value is
    // always the one that was compared.
    challenge.Type = Reader::ShowableText(reader.Text(object, "type"), 40);
    challenge.Url = reader.Url(object, "url");
    challenge.Status =
        reader.Status(object, {AcmeStatus::Pending, AcmeStatus::Processing, AcmeStatus::Valid, AcmeStatus::Invalid});
    // A token is read and checked only for http-01; other challenge types may lack one and keep an
    // empty Token.
    if (challenge.Type == "http-01") {
        challenge.Token = reader.Text(object, "token");
        // A token must be 1 to 256 bytes, all letters, digits, '-' or '_'; nothing else can reach
        // a request path built from it.
        if (challenge.Token.empty() || challenge.Token.size() > 256 || !IsBase64UrlText(challenge.Token)) {
            reader.Fail("token wyzwania http-01 zawiera niedozwolone znaki");
        }
    }
    challenge.Error = reader.Problem(object, "error");
    return challenge;
}

}  // namespace

AcmeDirectory ParseAcmeDirectory(std::string_view text) {
    const Reader reader("katalog");
    const Json document = reader.Document(text);
    AcmeDirectory directory;
    directory.NewNonce = reader.Url(document, "newNonce");
    directory.NewAccount = reader.Url(document, "newAccount");
    directory.NewOrder = reader.Url(document, "newOrder");
    // A missing or null meta is accepted, but a meta that is not an object fails. Inside it,
    // externalAccountRequired is read only when it is a boolean, and otherwise stays false.
    if (const Json* meta = reader.Optional(document, "meta", Json::value_t::object)) {
        if (const Json* required = reader.Optional(*meta, "externalAccountRequired", Json::value_t::boolean)) {
            directory.ExternalAccountRequired = required->get<bool>();
        }
    }
    return directory;
}

AcmeAccount ParseAcmeAccount(std::string_view text) {
    const Reader reader("konto");
    const Json document = reader.Document(text);
    return {reader.Status(document, {AcmeStatus::Valid, AcmeStatus::Deactivated, AcmeStatus::Revoked})};
}

AcmeOrder ParseAcmeOrder(std::string_view text) {
    const Reader reader("zamówienie");
    const Json document = reader.Document(text);
    AcmeOrder order;
    order.Status = reader.Status(document, {AcmeStatus::Pending, AcmeStatus::Ready, AcmeStatus::Processing,
                                            AcmeStatus::Valid, AcmeStatus::Invalid});
    // Every element must be a string that CheckedUrl accepts; a failure names the whole field, not
    // the element's index.
    for (const Json& url : reader.Required(document, "authorizations", Json::value_t::array)) {
        if (!url.is_string()) {
            reader.Fail("pole „authorizations” ma zły typ");
        }
        order.Authorizations.push_back(reader.CheckedUrl(url.get<std::string>(), "authorizations"));
    }
    if (order.Authorizations.empty()) {
        reader.Fail("pole „authorizations” jest puste");
    }
    order.Finalize = reader.Url(document, "finalize");
    // The certificate URL is required only for a valid order; in other states it is checked only
    // when present, and left empty otherwise.
    order.Certificate = order.Status == AcmeStatus::Valid ? reader.Url(document, "certificate")
                                                          : reader.OptionalUrl(document, "certificate");
    order.Error = reader.Problem(document, "error");
    return order;
}

AcmeAuthorization ParseAcmeAuthorization(std::string_view text) {
    const Reader reader("autoryzacja");
    const Json document = reader.Document(text);
    AcmeAuthorization authorization;
    const Json& identifier = reader.Required(document, "identifier", Json::value_t::object);
    // The value is only cut to 253 bytes for display; it is not checked as a domain name.
    authorization.Domain = Reader::ShowableText(reader.Text(identifier, "value"), 253);
    authorization.Status = reader.Status(document, {AcmeStatus::Pending, AcmeStatus::Valid, AcmeStatus::Invalid,
                                                    AcmeStatus::Deactivated, AcmeStatus::Expired, AcmeStatus::Revoked});
    if (const Json* wildcard = reader.Optional(document, "wildcard", Json::value_t::boolean)) {
        authorization.Wildcard = wildcard->get<bool>();
    }
    // An empty challenges array is accepted, so callers may get an authorization with no
    // challenges.
    for (const Json& challenge : reader.Required(document, "challenges", Json::value_t::array)) {
        if (!challenge.is_object()) {
            reader.Fail("pole „challenges” ma zły typ");
        }
        authorization.Challenges.push_back(ChallengeOf(reader, challenge));
    }
    return authorization;
}

AcmeChallenge ParseAcmeChallenge(std::string_view text) {
    const Reader reader("wyzwanie");
    return ChallengeOf(reader, reader.Document(text));
}

AcmeProblem ParseAcmeProblem(std::string_view text) {
    const Reader reader("opis błędu");
    // Document has already rejected non-objects; ProblemOf itself requires no field.
    return reader.ProblemOf(reader.Document(text));
}

std::optional<std::int64_t> ParseRetryAfter(std::string_view value, std::int64_t now) {
    // Only spaces and tabs are trimmed, on both ends.
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // The value is read as seconds only when the whole trimmed text is a non-negative int64. "120"
    // gives 120. "-5", "+5" and numbers that overflow fall through to the date form.
    if (!value.empty() && error == std::errc() && end == value.data() + value.size() && seconds >= 0) {
        return seconds;
    }
    if (const std::optional<std::int64_t> date = http::ParseHttpDate(value)) {
        // A date in the past gives 0 rather than a negative wait.
        return std::max<std::int64_t>(*date - now, 0);
    }
    return std::nullopt;
}

std::string AcmeDomainName(std::string_view domain) {
    std::string name(domain);
    std::transform(name.begin(), name.end(), name.begin(), platform::LowerAsciiLetter);
    // Only one trailing dot is dropped. "a.b.." becomes "a.b.", whose last label is empty, so it
    // fails.
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    // Requiring a dot means at least two labels; the 253-byte limit applies after the trailing dot
    // is removed.
    bool valid = !name.empty() && name.size() <= 253 && name.find('.') != std::string::npos;
    std::size_t start = 0;
    // The condition start <= size lets the last label, which ends at size, be checked. After it,
    // start is size + 1 and the loop stops. Example: "example.com" checks "example" (0..7) and
    // then "com" (8..11).
    while (valid && start <= name.size()) {
        const std::size_t end = std::min(name.find('.', start), name.size());
        const std::string_view label = std::string_view(name).substr(start, end - start);
        // Each label must be 1 to 63 ASCII letters, digits or '-', and must not begin or end with
        // '-'. "a..b" fails on its empty label and "*.x.com" fails on '*'.
        valid = !label.empty() && label.size() <= 63 && label.front() != '-' && label.back() != '-' &&
                std::all_of(label.begin(), label.end(), [](unsigned char c) { return IsAsciiAlnum(c) || c == '-'; });
        start = end + 1;
    }
    if (!valid) {
        // The message shows the domain as given, not the lower-cased form, cut to 253 bytes.
        throw AcmeError("ACME: nieprawidłowa nazwa domeny „" + Reader::ShowableText(std::string(domain), 253) + "”.");
    }
    return name;
}

std::string NewAccountPayload(std::string_view email) {
    // termsOfServiceAgreed is always sent, with or without a contact.
    Json payload = {{"termsOfServiceAgreed", true}};
    if (!email.empty()) {
        const bool plain = std::all_of(email.begin(), email.end(), [](unsigned char c) {
            // Every byte must be printable ASCII other than space, ',', '?' and '&', so the
            // address can stand after "mailto:" as it is.
            return c > 0x20 && c < 0x7F && c != ',' && c != '?' && c != '&';
        });
        const std::size_t at = email.find('@');
        // Exactly one '@' is allowed, and it may be neither the first nor the last byte. "a@b"
        // passes; "@b", "a@" and "a@b@c" fail.
        if (!plain || at == 0 || at == std::string_view::npos || at + 1 == email.size() ||
            email.find('@', at + 1) != std::string_view::npos) {
            throw AcmeError("ACME: nieprawidłowy adres e-mail „" + Reader::ShowableText(std::string(email), 253) +
                            "”.");
        }
        payload["contact"] = Json::array({"mailto:" + std::string(email)});
    }
    return payload.dump();
}

std::string NewOrderPayload(std::string_view domain) {
    // The domain is inserted as given; nothing in this function checks it.
    return Json{{"identifiers", Json::array({{{"type", "dns"}, {"value", std::string(domain)}}})}}.dump();
}

// The CSR text is inserted as given; its base64url form is not checked here.
std::string FinalizePayload(std::string_view csrBase64Url) { return Json{{"csr", std::string(csrBase64Url)}}.dump(); }

}  // namespace tolvex::certs
