#pragma once

#include <memory>
#include <string_view>

#include "platform/FileSystem.h"

namespace tolvex::http {
class Response;
}  // namespace tolvex::http

namespace tolvex::request {

struct ListingSource;
class CompressedPages;
class CrcCache;
class ZipLayout;

// The last step of every request: what goes into the response, and which file or page the
// engine sends from it once the handler returns.
class Delivery {
public:
    Delivery(std::string_view appFolder, http::Response& response);

    // An allowed request for a file that was opened and may be served: the type for
    // lastSegment ("text/plain" read as UTF-8 when its first 4 KiB are UTF-8 beyond ASCII),
    // its validators, and a day's caching for the server's own pages and icons. The response
    // holds the file from here on.
    void File(platform::OpenedEntry&& file, std::string_view lastSegment, bool ownPage = false);
    // A refused login: 401 with a Basic challenge for the realm and htdocs/401.html.
    void Refusal(std::string_view realm);
    // 404 with htdocs/404.html, or the text "HTTP/1.0 404 Not found" when that page is missing.
    void NotFound();
    // 301 to the request path as received plus "/", for a folder named without it.
    void FolderRedirect(std::string_view requestPath);
    // 301 to the same address on the HTTPS port: the host the client named (without its
    // port), the path and query as received. A request without a usable host gets
    // SecureOnly instead, since no address can be built for it.
    void SecureRedirect(std::string_view host, int httpsPort, std::string_view requestPath, std::string_view query);
    // 503: what was asked is served over HTTPS only, and HTTPS does not serve now.
    void SecureOnly();
    // The listing page as "text/html", built in the response's page buffer: a listing runs
    // to megabytes, and it leaves from where it was built, never copied. Never cached by a
    // client without asking; compressed for a client that takes gzip, from compressedPages
    // when given (a busy page is compressed once).
    void Listing(const ListingSource& listing, CompressedPages* compressedPages = nullptr);

    // The folder's ZIP as an attachment named fileName, made from its layout while it is
    // sent: its length and validator known before its first byte, so a broken download
    // resumes with a Range. crcs: where the CRCs of files lately archived are kept.
    void Archive(std::string_view fileName, std::unique_ptr<ZipLayout> layout, std::shared_ptr<CrcCache> crcs);
    // 503: the archives in progress hold all the memory they may have.
    void ArchivesBusy();

private:
    // One of the server's own pages (htdocs/401.html, htdocs/404.html), opened when needed.
    platform::OpenedEntry OpenOwnPage(std::string_view name) const;
    void UseNotFoundPage();

    std::string_view appFolder_;
    http::Response& response_;
};

}  // namespace tolvex::request
