#include "request/RequestHandler.h"

#include <optional>
#include <set>
#include <string>

#include "platform/FileSystem.h"
#include "request/AccessCheck.h"
#include "request/AccessLog.h"
#include "request/Attachment.h"
#include "request/ByteText.h"
#include "request/FolderArchive.h"
#include "request/FolderResolution.h"
#include "request/IndexDocument.h"
#include "request/ListingOrder.h"
#include "request/ListingPage.h"
#include "request/LoginPlaces.h"
#include "request/PathDecoding.h"
#include "request/PathSplitting.h"

namespace tolvex::request {
namespace {

// CRCs of files lately archived, for resumed downloads: a few MiB at most.
constexpr std::size_t kArchiveCrcsKept = 16384;
// Folder walks for archives at once (the machine's cores are busy with them), and how long a
// walk waits for its turn before the request is answered 503.
constexpr std::ptrdiff_t kArchiveWalksAtOnce = 2;
constexpr auto kArchiveWalkWait = std::chrono::seconds(10);

// A folder walk's turn, given back however the walk ends.
struct WalkTurn {
    std::counting_semaphore<>& Walks;
    ~WalkTurn() { Walks.release(); }
};

// Nothing named below the root: "/" itself, or a request the ".." rule turned to it.
bool NamesTheRoot(std::string_view subPath) { return subPath.find_first_not_of("/\\") == std::string_view::npos; }

// "?zip" on a folder's address (a query item "zip" among others, for GET and HEAD).
bool AsksForArchive(const http::Request& request) {
    if (request.Command != "GET" && request.Command != "HEAD") {
        return false;
    }
    std::string_view query = request.ParamText;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        if (query.substr(0, amp) == "zip") {
            return true;
        }
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return false;
}

}  // namespace

RequestHandler::RequestHandler(std::shared_ptr<const HandlerContext> context, std::int64_t archiveBudget)
    : context_(std::move(context)),
      protected_(context_->AppFolder()),
      listings_(std::chrono::seconds(1), 32, SortForListing),
      archiveBudget_(std::make_shared<http::BodyBudget>(archiveBudget)),
      archiveCrcs_(std::make_shared<CrcCache>(kArchiveCrcsKept)),
      archiveWalks_(kArchiveWalksAtOnce) {}

http::RequestCallback RequestHandler::MakeRequestCallback(std::shared_ptr<const RequestHandler> handler) {
    return [handler = std::move(handler)](http::Request& request, http::Response& response) {
        handler->Handle(request, response);
    };
}

void RequestHandler::Handle(const http::Request& request, http::Response& response) const {
    const HandlerContext& context = *context_;
    const std::string& appFolder = context.AppFolder();

    const std::string decodedPath = DecodeRequestPath(request.RequestPath);
    // A login and its password are compared and logged as UTF-8, whatever the client sent.
    const std::string loginName = PathTextAsUtf8(request.LoginName);
    const std::string loginPassword = PathTextAsUtf8(request.LoginPassword);
    // Logged once the answer is decided (also when the handler ends in an error), so that a
    // refused login is logged as refused.
    struct LogOnReturn {
        ~LogOnReturn() { AppendLogLine(Context, Request.PeerAddress, Path, Login, Answer.StatusCode); }
        const HandlerContext& Context;
        const http::Request& Request;
        const http::Response& Answer;
        const std::string& Path;
        const std::string& Login;
    } logOnReturn{context, request, response, decodedPath, loginName};
    // The CA checking a domain asks before any folder, login or redirect rule could answer.
    if (context.Challenges().Answer(request.Command, request.RequestPath, response)) {
        return;
    }
    const RequestPathParts parts = SplitRequestPath(decodedPath);

    std::shared_ptr<const config::FolderList> folders = context.FolderListSnapshot();
    if (!folders) {
        folders = std::make_shared<const config::FolderList>();
    }
    const FolderResolution where = ResolveFolder(appFolder, *folders, parts);
    Delivery deliver(appFolder, response);
    // Over HTTPS every rule of plain HTTP is met already.
    const HttpsRule https = request.OverTls ? HttpsRule{} : context.Https();
    const std::string_view query = request.Command == "POST" ? std::string_view() : request.ParamText;
    if (https.Port != 0 && https.Serving && https.RedirectAll) {
        deliver.SecureRedirect(request.HostName, https.Port, request.RequestPath, query);
        return;
    }
    if (request.Command != "POST") {
        response.ReadConditions(request.Headers);
    }

    const std::optional<std::string> subPath = NormaliseSubPath(where.SubPath);
    const std::string diskPath = subPath ? where.Root + *subPath : std::string();
    // The request's one look-up: from here on every decision is taken on what this opened, and
    // what is sent is this very descriptor, so a name swapped meanwhile changes nothing.
    platform::OpenedEntry entry = subPath ? platform::OpenEntry(diskPath) : platform::OpenedEntry();

    // A protected folder says nothing about its content, not even what is missing there.
    const Guard guard = GuardOf(where, parts, entry, folders);
    // A login is never asked for, nor sent, in the clear while HTTPS can carry it.
    if (!guard.Login.empty() && https.Port != 0 && https.LoginsOnly) {
        if (https.Serving) {
            deliver.SecureRedirect(request.HostName, https.Port, request.RequestPath, query);
        } else {
            deliver.SecureOnly();
        }
        return;
    }
    if (!CheckAccess(guard.Login, guard.Password, loginName, loginPassword)) {
        deliver.Refusal(guard.Realm);
        return;
    }
    if (!subPath) {
        deliver.NotFound();
        return;
    }
    if (entry.What != platform::OpenedEntry::Kind::Nothing && protected_.Contains(entry)) {
        deliver.NotFound();
        return;
    }
    if (parts.LastSegment.empty()) {
        const bool topLevel = parts.FirstSegment.empty() && NamesTheRoot(*subPath);
        if (AsksForArchive(request)) {
            const std::string namedPath = where.SharedFolder ? "/" + parts.FirstSegment + *subPath : *subPath;
            ServeArchive(deliver, std::move(entry), diskPath, topLevel, folders,
                         ArchiveRequest{namedPath, request.HostName, loginName, loginPassword,
                                        https.Port != 0 && https.LoginsOnly});
            return;
        }
        ServeFolder(deliver, entry, diskPath, topLevel, parts.FirstSegment.empty() ? folders.get() : nullptr,
                    where.OwnPages);
    } else {
        ServeName(deliver, std::move(entry), parts, where, request.RequestPath);
    }
}

RequestHandler::Guard RequestHandler::GuardOf(const FolderResolution& where, const RequestPathParts& parts,
                                              const platform::OpenedEntry& entry,
                                              const std::shared_ptr<const config::FolderList>& folders) const {
    Guard guard{where.FolderLogin, where.FolderPassword, parts.FirstSegment};
    if (entry.What == platform::OpenedEntry::Kind::Nothing || folders->RecordCount() == 0) {
        return guard;
    }
    const std::shared_ptr<const LoginPlaces> places = loginPlaces_.For(folders);
    if (places->Empty()) {
        return guard;
    }
    if (const std::optional<std::string> realPath = platform::OpenedNativePath(entry)) {
        if (const std::optional<std::size_t> k = places->Innermost(*realPath)) {
            guard = Guard{folders->Login(*k), folders->Password(*k), folders->LinkName(*k)};
        }
    }
    return guard;
}

void RequestHandler::ServeName(Delivery& deliver, platform::OpenedEntry&& entry, const RequestPathParts& parts,
                               const FolderResolution& where, std::string_view requestPath) const {
    if (entry.IsFile()) {
        deliver.File(std::move(entry), parts.LastSegment, where.OwnPages);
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

void RequestHandler::ServeArchive(Delivery& deliver, platform::OpenedEntry&& folder, const std::string& diskPath,
                                  bool topLevel, const std::shared_ptr<const config::FolderList>& folders,
                                  const ArchiveRequest& asked) const {
    if (!folder.IsFolder() && !topLevel) {
        deliver.NotFound();
        return;
    }
    // Every file and folder on the way is judged as its own request would be: the login of
    // the innermost protected folder holding its real place, whatever link led there.
    FolderArchive::Admits admits;
    if (std::shared_ptr<const LoginPlaces> places = loginPlaces_.For(folders); !places->Empty()) {
        admits = [places, folders, login = std::string(asked.LoginName), password = std::string(asked.LoginPassword),
                  leftOut = asked.ProtectedLeftOut](const platform::OpenedEntry& entry) {
            const std::optional<std::string> realPath = platform::OpenedNativePath(entry);
            if (!realPath) {
                return false;
            }
            const std::optional<std::size_t> k = places->Innermost(*realPath);
            return !k || (!leftOut && CheckAccess(folders->Login(*k), folders->Password(*k), login, password));
        };
    }
    FolderArchive archive(protected_, std::move(admits));
    if (topLevel) {
        // As the top-level listing shows them; a link name hides the main folder's entry of
        // that name, as it does for its address.
        std::set<std::string, std::less<>> linkNames;
        for (std::size_t k = 0; k < folders->RecordCount(); ++k) {
            const std::string& linkName = folders->LinkName(k);
            if (linkName.empty() || linkName.find_first_of("/\\") != std::string::npos ||
                !linkNames.insert(linkName).second) {
                continue;
            }
            archive.LeaveOutOfTop(linkName);
            if (folders->Login(k).empty()) {
                archive.AddRoot(linkName, folders->FullPath(k) + "/");
            }
        }
    }
    archive.AddRoot("", diskPath, std::move(folder));
    if (!archiveWalks_.try_acquire_for(kArchiveWalkWait)) {
        deliver.ArchivesBusy();
        return;
    }
    std::unique_ptr<ZipLayout> layout;
    try {
        const WalkTurn turn{archiveWalks_};
        layout = archive.LayOut(archiveBudget_);
    } catch (const NoRoomForArchive&) {
        deliver.ArchivesBusy();
        return;
    }
    deliver.Archive(FolderArchiveName(asked.NamedPath, asked.HostName), std::move(layout), archiveCrcs_);
}

void RequestHandler::ServeFolder(Delivery& deliver, const platform::OpenedEntry& folder, const std::string& diskPath,
                                 bool topLevel, const config::FolderList* sharedFolders, bool ownPages) const {
    // The top level lists the shared folders even when the main folder is missing.
    if (!folder.IsFolder() && !topLevel) {
        deliver.NotFound();
        return;
    }
    IndexDocument index = FindIndexDocument(folder, protected_);
    if (!index.Name.empty()) {
        deliver.File(std::move(index.File), index.Name, ownPages);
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
    deliver.Listing(listing, &compressedPages_);
}

}  // namespace tolvex::request
