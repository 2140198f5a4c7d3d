#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace tolvex::http {
class Response;
}  // namespace tolvex::http

namespace tolvex::request {

// Sends an opened file as the response body with the response's BodyType; the engine's
// ServeDiskFile in the server, a recorder in tests.
using FileSender = std::function<void(http::Response& response, const platform::OpenedEntry& file)>;
// Sends a page built in memory as the whole response at once, while the page still exists;
// when there is none, the page is copied into the response's BodyText for the engine to send.
using PageSender = std::function<void(http::Response& response, std::string_view page)>;

// The last step of every request that is not a listing: what goes into the response and
// which file the engine sends.
class Delivery {
public:
    Delivery(std::string_view appFolder, http::Response& response, const FileSender& sendFile,
             const PageSender& sendPage);

    // An allowed request for a file that was opened and may be served: the type for
    // lastSegment.
    void File(const platform::OpenedEntry& file, std::string_view lastSegment);
    // A refused login: 401 with a Basic challenge for the realm and htdocs/401.html.
    void Refusal(std::string_view realm);
    // 404 with htdocs/404.html, or the text "HTTP/1.0 404 Not found" when that page is missing.
    void NotFound();
    // 301 to the request path as received plus "/", for a folder named without it.
    void FolderRedirect(std::string_view requestPath);
    // A listing page built in memory, sent as "text/html" before this returns.
    void Page(std::string_view page);

private:
    // One of the server's own pages (htdocs/401.html, htdocs/404.html), opened when sent.
    platform::OpenedEntry OpenOwnPage(std::string_view name) const;
    void SendNotFoundPage();

    std::string_view appFolder_;
    http::Response& response_;
    const FileSender& sendFile_;
    const PageSender& sendPage_;
};

}  // namespace tolvex::request
