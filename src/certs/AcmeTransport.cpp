/*
 * Does the HTTP exchanges of the ACME client over one libcurl easy handle, created in the
 * constructor. Get, Head and Post all go through Perform, which resets and configures the handle
 * for each exchange. Perform hands a stack Exchange to three callbacks: TakeBody fills the body
 * under a size cap, TakeHeader keeps the headers ACME reads, and WatchCancel stops a transfer when
 * the shared cancelled flag is set. A failed transfer is mapped by Why to a reason and thrown as
 * AcmeError; HTTP error statuses are returned, not thrown.
 */
#include "certs/AcmeTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include "certs/AcmeError.h"
#include "platform/AsciiText.h"

namespace tolvex::certs {
namespace {

// These go to CURLOPT_CONNECTTIMEOUT and CURLOPT_TIMEOUT, both in seconds.
constexpr long kConnectSeconds = 10;
constexpr long kExchangeSeconds = 30;
constexpr const char* kUserAgent = "Tolvex Mirrowind/1.1 ACME";

// Per-exchange state that the three callbacks reach through their data pointer; it lives on
// Perform's stack only for one transfer.
struct Exchange {
    AcmeReply Reply;
    bool TooLarge = false;
    const std::atomic<bool>* Cancelled = nullptr;
};

using HeaderListPtr = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

bool IsBase64Url(std::string_view text) {
    // An empty value is rejected, so a blank Replay-Nonce header is stored as empty.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::size_t TakeBody(char* data, std::size_t size, std::size_t count, void* exchange) {
    auto& into = *static_cast<Exchange*>(exchange);
    const std::size_t bytes = size * count;
    // The check comes before the append, so Body never grows past kMaxBody. Example: with
    // 1,048,000 bytes held, a 1,000-byte chunk exceeds 1,048,576 and is refused.
    if (into.Reply.Body.size() + bytes > AcmeTransport::kMaxBody) {
        into.TooLarge = true;
        // Returning fewer bytes than were handed in makes libcurl abort with CURLE_WRITE_ERROR;
        // TooLarge tells Perform why the abort happened.
        return 0;
    }
    into.Reply.Body.append(data, bytes);
    return bytes;
}

// One header line at a time; a new status line (after a 100 Continue) starts afresh. Only
// printable ASCII values are kept: they go into the next request's signed header.
std::size_t TakeHeader(char* data, std::size_t size, std::size_t count, void* exchange) {
    auto& reply = static_cast<Exchange*>(exchange)->Reply;
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    // Resetting the five fields keeps only the headers of the final response. Status is read from
    // libcurl afterwards, not from this line.
    if (line.starts_with("HTTP/")) {
        reply.Location.clear();
        reply.ReplayNonce.clear();
        reply.RetryAfter.clear();
        reply.Link.clear();
        reply.ContentType.clear();
        return bytes;
    }
    const std::size_t colon = line.find(':');
    // Lines without a colon, such as the blank line that ends the headers, are skipped.
    if (colon == std::string_view::npos) {
        return bytes;
    }
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = platform::TrimText(line.substr(colon + 1));
    // A value with non-printable bytes is ignored as a whole, and the field keeps whatever an
    // earlier header set.
    if (!std::all_of(value.begin(), value.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7F; })) {
        return bytes;
    }
    if (platform::SameTextIgnoringCase(name, "Location")) {
        reply.Location = value;
    } else if (platform::SameTextIgnoringCase(name, "Replay-Nonce")) {
        // An invalid nonce is stored as empty, which also clears an earlier valid one from the
        // same response.
        reply.ReplayNonce = IsBase64Url(value) ? std::string(value) : std::string();
    } else if (platform::SameTextIgnoringCase(name, "Retry-After")) {
        reply.RetryAfter = value;
    } else if (platform::SameTextIgnoringCase(name, "Link")) {
        // Repeated Link headers accumulate. For the other fields, the last header wins.
        reply.Link += (reply.Link.empty() ? "" : ", ") + std::string(value);
    } else if (platform::SameTextIgnoringCase(name, "Content-Type")) {
        reply.ContentType = value;
    }
    return bytes;
}

int WatchCancel(void* exchange, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A non-zero return makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK.
    return static_cast<Exchange*>(exchange)->Cancelled->load() ? 1 : 0;
}

// Gives a Polish reason for a libcurl code. CURLE_WRITE_ERROR has its own text only when tooLarge
// is set; otherwise it gets the generic text with the number.
std::string Why(CURLcode code, bool tooLarge) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT: return "nieprawidłowy adres (dozwolone są adresy http:// i https://)";
        case CURLE_COULDNT_RESOLVE_HOST: return "nie znaleziono nazwy serwera";
        case CURLE_COULDNT_CONNECT: return "serwer nie przyjmuje połączeń";
        case CURLE_OPERATION_TIMEDOUT: return "serwer nie odpowiedział w wyznaczonym czasie";
        case CURLE_PEER_FAILED_VERIFICATION: return "certyfikat serwera nie jest zaufany";
        case CURLE_SSL_CACERT_BADFILE: return "nie można odczytać zaufanych certyfikatów (SSL_CERT_FILE, SSL_CERT_DIR)";
        case CURLE_SSL_CONNECT_ERROR: return "nieudane połączenie TLS";
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR: return "serwer przerwał połączenie";
        case CURLE_WEIRD_SERVER_REPLY: return "serwer nie odpowiada według HTTP";
        case CURLE_WRITE_ERROR:
            if (tooLarge) {
                return "odpowiedź serwera jest za duża";
            }
            break;
        default: break;
    }
    return "błąd połączenia (kod libcurl " + std::to_string(static_cast<int>(code)) + ")";
}

void InitialiseCurlOnce() {
    static std::once_flag once;
    // curl_global_init must run before any easy handle exists and is not thread-safe; call_once
    // runs it once for the whole process.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

void ThrowAcmeCancelled() { throw AcmeCancelled("ACME: przerwano uzyskiwanie certyfikatu."); }

// The single easy handle is reused by every exchange, which lets libcurl keep the connection open
// between them.
AcmeTransport::AcmeTransport(const std::atomic<bool>& cancelled) : cancelled_(cancelled) {
    InitialiseCurlOnce();
    curl_ = curl_easy_init();
    if (curl_ == nullptr) {
        throw AcmeError("ACME: nie można przygotować połączenia HTTP.");
    }
}

AcmeTransport::~AcmeTransport() { curl_easy_cleanup(curl_); }

AcmeReply AcmeTransport::Get(const std::string& url) { return Perform(Method::Get, url, {}, {}); }
AcmeReply AcmeTransport::Head(const std::string& url) { return Perform(Method::Head, url, {}, {}); }
AcmeReply AcmeTransport::Post(const std::string& url, const std::string& jws, const std::string& accept) {
    return Perform(Method::Post, url, jws, accept);
}

AcmeReply AcmeTransport::Perform(Method method, const std::string& url, const std::string& body,
                                 const std::string& accept) {
    // Checked before any network work, so a cancelled obtaining makes no further request.
    if (cancelled_.load()) {
        ThrowAcmeCancelled();
    }
    Exchange exchange;
    exchange.Cancelled = &cancelled_;
    // The list is freed on every exit from Perform, including exceptions.
    HeaderListPtr headers(nullptr, &curl_slist_free_all);
    auto addHeader = [&headers](const std::string& line) {
        // curl_slist_append returns NULL on failure and leaves the old list as it was, so a failed
        // append silently drops that header. On success, release comes before reset so that reset
        // does not free nodes that are now part of the longer list.
        if (curl_slist* longer = curl_slist_append(headers.get(), line.c_str())) {
            headers.release();
            headers.reset(longer);
        }
    };

    CURL* curl = curl_;
    // Clears the previous exchange's options, including any set for a POST, while keeping live
    // connections and caches.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Restricts the protocols libcurl may use. Redirects are not followed, because FOLLOWLOCATION
    // stays at its default after the reset.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // An address typed without its scheme is taken as https, never as plain http.
    curl_easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "https");
    // Keeps libcurl from using signals for its timeouts, which matters in a multi-threaded
    // process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kExchangeSeconds);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    // An empty string offers every encoding libcurl supports and makes it decode the body.
    // TakeBody sees decoded bytes, so the cap counts decoded data.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // An empty variable counts as unset, and the default CA store is kept.
    if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && *file != '\0') {
        curl_easy_setopt(curl, CURLOPT_CAINFO, file);
    }
    if (const char* folder = std::getenv("SSL_CERT_DIR"); folder != nullptr && *folder != '\0') {
        curl_easy_setopt(curl, CURLOPT_CAPATH, folder);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TakeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TakeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    // The transfer-info callback is called only when progress reporting is turned on.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WatchCancel);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    // Refuses at once a body whose announced length is too large, with CURLE_FILESIZE_EXCEEDED;
    // TakeBody covers bodies of unknown length.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBody));
    switch (method) {
        case Method::Get: curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L); break;
        case Method::Head: curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); break;
        case Method::Post:
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // POSTFIELDS does not copy the data, so body must stay alive until curl_easy_perform
            // returns. It does, as a reference parameter of this call.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            addHeader("Content-Type: application/jose+json");
            break;
    }
    if (!accept.empty()) {
        addHeader("Accept: " + accept);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(curl);
    // Unhooks the list before headers frees it at the end of Perform, so the reused handle never
    // holds a freed list.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        ThrowAcmeCancelled();
    }
    if (code != CURLE_OK) {
        // Both ways a body can be too large are reported as CURLE_WRITE_ERROR, so Why gives the
        // "too large" text for either.
        const bool tooLarge = exchange.TooLarge || code == CURLE_FILESIZE_EXCEEDED;
        throw AcmeError("ACME: nie można połączyć się z " + url + ": " +
                        Why(tooLarge ? CURLE_WRITE_ERROR : code, tooLarge) + ".");
    }
    // 4xx and 5xx answers arrive here as normal replies, since CURLOPT_FAILONERROR is not set;
    // Session code decides what they mean.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.Reply.Status);
    return std::move(exchange.Reply);
}

}  // namespace tolvex::certs
