#include "request/Delivery.h"

#include <unistd.h>

#include <cerrno>

#include "http/MimeTable.h"
#include "http/Response.h"
#include "platform/AppFolderLayout.h"
#include "platform/CodePage.h"
#include "request/Attachment.h"
#include "request/CompressedPages.h"
#include "request/ListingPage.h"
#include "request/PercentEncoding.h"
#include "request/ReplyType.h"
#include "request/ZipSource.h"

namespace tolvex::request {
namespace {

constexpr std::string_view kHtml = "text/html";
constexpr std::string_view kPlainText = "text/plain";
constexpr std::string_view kUtf8PlainText = "text/plain; charset=utf-8";
constexpr std::size_t kCharsetProbe = 4096;

// UTF-8 with at least one byte beyond ASCII in the first 4 KiB: a character cut by the end of
// those 4 KiB still counts, when the file goes on.
bool StartsAsUtf8Text(const platform::OpenedEntry& file) {
    char head[kCharsetProbe];
    ssize_t n;
    do {
        n = ::pread(file.Fd.Get(), head, sizeof head, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        return false;
    }
    std::string_view text(head, static_cast<std::size_t>(n));
    if (platform::IsAscii(text)) {
        return false;
    }
    if (file.Size > n) {
        // a last character that began but did not end within the probe is left out
        std::size_t lead = text.size() - 1;
        while (lead > 0 && text.size() - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) {
            --lead;
        }
        const auto first = static_cast<unsigned char>(text[lead]);
        const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        if (lead + length > text.size()) {
            text = text.substr(0, lead);
        }
    }
    return platform::IsValidUtf8(text);
}

// The request path as received, made safe for a header line: blanks, control bytes and
// bytes above 126 as %XX, escapes already there kept as they are. A path starting "//" would
// be read by the browser as another host ("//sub/" leads to http://sub/), so its second "/"
// goes out as %2F, which decodes to the same path.
std::string LocationFor(std::string_view requestPath) {
    std::string location;
    if (requestPath.starts_with("//")) {
        location = "/%2F";
        requestPath.remove_prefix(2);
    }
    AppendPercentEncoded(location, requestPath, kHeaderBytes);
    location.push_back('/');
    return location;
}

// The host of a Host header without its port, when it is a plain name, an IPv4 address or an
// IPv6 address in brackets; "" for anything else, which must not reach a Location line.
std::string_view HostWithoutPort(std::string_view host) {
    if (host.starts_with('[')) {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) {
            return {};
        }
        const std::string_view address = host.substr(1, close - 1);
        const bool ok =
            !address.empty() && address.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
        return ok ? host.substr(0, close + 1) : std::string_view();
    }
    host = host.substr(0, host.find(':'));
    constexpr std::string_view kNameBytes = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-";
    return host.find_first_not_of(kNameBytes) == std::string_view::npos ? host : std::string_view();
}

}  // namespace

Delivery::Delivery(std::string_view appFolder, http::Response& response) : appFolder_(appFolder), response_(response) {}

void Delivery::File(platform::OpenedEntry&& file, std::string_view lastSegment, bool ownPage) {
    response_.BodyType = ReplyTypeFor(*response_.MimeTable, lastSegment);
    if (response_.BodyType == kPlainText && StartsAsUtf8Text(file)) {
        response_.BodyType = kUtf8PlainText;
    }
    if (ownPage) {
        response_.Headers.SetHeader("Cache-Control", "max-age=86400");
    }
    const http::Response::FileStamp stamp{file.ModifiedTime, file.ModifiedNs, file.Inode};
    response_.UseFile(std::move(file.Fd), file.Size, stamp);
}

void Delivery::Refusal(std::string_view realm) {
    response_.Realm = realm;
    response_.SetStatus(401);
    if (realm.empty()) {
        // the engine challenges only for a realm it can name; a shared folder with an empty
        // link name (the top level) must still ask for its login
        response_.Headers.SetHeader("WWW-Authenticate", "Basic realm=\"\"");
    }
    platform::OpenedEntry page = OpenOwnPage(platform::app_folder::kRefusalPage);
    if (page.IsFile()) {
        response_.BodyType = kHtml;
        response_.UseFile(std::move(page.Fd), page.Size);
    } else {
        UseNotFoundPage();
    }
}

void Delivery::NotFound() {
    response_.SetStatus(404);
    UseNotFoundPage();
}

void Delivery::FolderRedirect(std::string_view requestPath) {
    response_.SetStatus(301);
    response_.Headers.SetHeader("Location", LocationFor(requestPath));
    response_.BodyLength = 0;  // no body, but a length, so that no client waits for one
}

void Delivery::SecureRedirect(std::string_view host, int httpsPort, std::string_view requestPath,
                              std::string_view query) {
    const std::string_view name = HostWithoutPort(host);
    if (name.empty()) {
        SecureOnly();
        return;
    }
    std::string location = "https://";
    location.append(name);
    if (httpsPort != 443) {
        location.append(":").append(std::to_string(httpsPort));
    }
    // The path as received: an absolute address has no "//" trouble, and its escapes stay.
    AppendPercentEncoded(location, requestPath, kHeaderBytes);
    if (!query.empty()) {
        location.push_back('?');
        AppendPercentEncoded(location, query, kHeaderBytes);
    }
    response_.SetStatus(301);
    response_.Headers.SetHeader("Location", location);
    response_.BodyLength = 0;
}

void Delivery::SecureOnly() {
    response_.SetStatus(503);
    response_.BodyType = kUtf8PlainText;
    response_.BodyText = "Ten adres jest dostępny tylko przez HTTPS, które teraz nie działa. Spróbuj później.\n";
}

void Delivery::Listing(const ListingSource& listing, CompressedPages* compressedPages) {
    ListingSource held = listing;
    held.HoldRoom = [this](std::size_t bytes) { response_.HoldPageRoom(bytes); };
    const std::size_t length = BuildListingPage(held, response_.PageBuffer());
    response_.BodyType = kHtml;
    response_.Headers.SetHeader("Cache-Control", "no-cache");
    std::shared_ptr<const std::string> gzipped;
    if (compressedPages != nullptr && response_.Asked.AcceptsGzip && response_.RangeHeader.empty()) {
        gzipped = compressedPages->For(std::string_view(response_.PageBuffer().data(), length));
    }
    response_.UsePage(length, true, std::move(gzipped));
}

void Delivery::Archive(std::string_view fileName, std::unique_ptr<ZipLayout> layout, std::shared_ptr<CrcCache> crcs) {
    response_.BodyType = "application/zip";
    response_.Headers.SetHeader("Content-Disposition", AttachmentDisposition(fileName));
    response_.Headers.SetHeader("Cache-Control", "no-cache");
    std::string etag = layout->ETag();
    response_.UseSource(std::make_unique<ZipSource>(std::move(layout), std::move(crcs)), std::move(etag));
}

void Delivery::ArchivesBusy() {
    response_.SetStatus(503);
    response_.BodyType = kUtf8PlainText;
    response_.BodyText = "Serwer wysyła teraz zbyt wiele archiwów naraz. Spróbuj później.\n";
}

platform::OpenedEntry Delivery::OpenOwnPage(std::string_view name) const {
    return platform::OpenEntry(platform::app_folder::OwnPage(appFolder_, name));
}

void Delivery::UseNotFoundPage() {
    platform::OpenedEntry page = OpenOwnPage(platform::app_folder::kNotFoundPage);
    if (page.IsFile()) {
        response_.BodyType = kHtml;
        response_.UseFile(std::move(page.Fd), page.Size);
    } else {
        response_.BodyText = "HTTP/1.0 404 Not found";
    }
}

}  // namespace tolvex::request
