#include "request/RequestHandler.h"

#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "request/AccessCheck.h"
#include "request/AccessLog.h"
#include "request/ByteText.h"
#include "request/FolderResolution.h"
#include "request/IndexDocument.h"
#include "request/ListingOrder.h"
#include "request/ListingPage.h"
#include "request/PathDecoding.h"
#include "request/PathSplitting.h"

namespace tolvex::request {
namespace {

// Nothing named below the root: "/" itself, or a request the ".." rule turned to it.
bool NamesTheRoot(std::string_view subPath) {
    return subPath.find_first_not_of("/\\") == std::string_view::npos;
}

}  // namespace

RequestHandler::RequestHandler(std::shared_ptr<const HandlerContext> context)
    : context_(std::move(context)),
      protected_(context_->AppFolder()),
      listings_(std::chrono::seconds(1), 32, SortForListing) {}

http::RequestCallback RequestHandler::MakeRequestCallback(std::shared_ptr<const RequestHandler> handler) {
    return [handler = std::move(handler)](http::Request& request, http::Response& response) {
        handler->Handle(request, response);
    };
}

void RequestHandler::Handle(const http::Request& request, http::Response& response) const {
    const HandlerContext& context = *context_;
    const std::string& appFolder = context.AppFolder();

    const std::string decodedPath = DecodeRequestPath(request.RequestPath);
    AppendLogLine(context, request.PeerAddress, decodedPath, request.LoginName);
    const RequestPathParts parts = SplitRequestPath(decodedPath);

    std::shared_ptr<const config::FolderList> folders = context.FolderListSnapshot();
    if (!folders) {
        folders = std::make_shared<const config::FolderList>();
    }
    const FolderResolution where = ResolveFolder(appFolder, *folders, parts);
    Delivery deliver(appFolder, response);

    // A protected folder says nothing about its content, not even what is missing there.
    if (!CheckAccess(where.FolderLogin, where.FolderPassword, request.LoginName, request.LoginPassword)) {
        deliver.Refusal(parts.FirstSegment);
        return;
    }
    const std::optional<std::string> subPath = NormaliseSubPath(where.SubPath);
    if (!subPath) {
        deliver.NotFound();
        return;
    }
    const std::string diskPath = where.Root + *subPath;
    // The request's one look-up: from here on every decision is taken on what this opened, and
    // what is sent is this very descriptor, so a name swapped meanwhile changes nothing.
    platform::OpenedEntry entry = platform::OpenEntry(diskPath);
    if (entry.What != platform::OpenedEntry::Kind::Nothing && protected_.Contains(entry)) {
        deliver.NotFound();
        return;
    }
    if (parts.LastSegment.empty()) {
        const bool topLevel = parts.FirstSegment.empty() && NamesTheRoot(*subPath);
        ServeFolder(deliver, entry, diskPath, topLevel, parts.FirstSegment.empty() ? folders.get() : nullptr);
    } else {
        ServeName(deliver, std::move(entry), parts, where, request.RequestPath);
    }
}

void RequestHandler::ServeName(Delivery& deliver, platform::OpenedEntry&& entry, const RequestPathParts& parts,
                               const FolderResolution& where, std::string_view requestPath) const {
    if (entry.IsFile()) {
        deliver.File(std::move(entry), parts.LastSegment);
        return;
    }
    // A folder named without its "/" is sent on to the name with it: the relative links of
    // its listing need the "/". "/muzyka" names a file "muzyka" inside the shared folder, and
    // the shared folder itself when there is no such file.
    bool namesAFolder = entry.IsFolder() && !parts.ParentRuleApplied;
    if (entry.What == platform::OpenedEntry::Kind::Nothing && where.SharedFolder &&
        CountByte(parts.DecodedPath, '/') == 1) {
        const platform::OpenedEntry root = platform::OpenEntry(where.Root);
        namesAFolder = root.IsFolder() && !protected_.Contains(root);
    }
    if (namesAFolder) {
        deliver.FolderRedirect(requestPath);
    } else {
        deliver.NotFound();
    }
}

void RequestHandler::ServeFolder(Delivery& deliver, const platform::OpenedEntry& folder, const std::string& diskPath,
                                 bool topLevel, const config::FolderList* sharedFolders) const {
    // The top level lists the shared folders even when the main folder is missing.
    if (!folder.IsFolder() && !topLevel) {
        deliver.NotFound();
        return;
    }
    IndexDocument index = FindIndexDocument(folder, protected_);
    if (!index.Name.empty()) {
        deliver.File(std::move(index.File), index.Name);
        return;
    }
    ListingSource listing;
    listing.AppFolder = context_->AppFolder();
    listing.Icons = context_->Icons();
    listing.DiskPath = diskPath;
    listing.Folder = &folder;
    listing.SharedFolders = sharedFolders;
    listing.Protected = &protected_;
    listing.Listings = &listings_;
    deliver.Listing(listing);
}

}  // namespace tolvex::request
