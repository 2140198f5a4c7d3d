#include "request/Delivery.h"

#include "http/MimeTable.h"
#include "http/Response.h"
#include "platform/AppFolderLayout.h"
#include "request/ListingPage.h"
#include "request/PercentEncoding.h"
#include "request/ReplyType.h"

namespace tolvex::request {
namespace {

constexpr std::string_view kHtml = "text/html";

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

}  // namespace

Delivery::Delivery(std::string_view appFolder, http::Response& response) : appFolder_(appFolder), response_(response) {}

void Delivery::File(platform::OpenedEntry&& file, std::string_view lastSegment) {
    response_.BodyType = ReplyTypeFor(*response_.MimeTable, lastSegment);
    response_.UseFile(std::move(file.Fd), file.Size);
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

void Delivery::Listing(const ListingSource& listing) {
    const std::size_t length = BuildListingPage(listing, response_.PageBuffer());
    response_.BodyType = kHtml;
    response_.UsePage(length);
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
