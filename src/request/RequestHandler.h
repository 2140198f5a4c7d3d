#pragma once

#include <memory>
#include <semaphore>

#include "http/Request.h"
#include "http/Response.h"
#include "platform/FolderListingCache.h"
#include "http/BodyBudget.h"
#include "request/CompressedPages.h"
#include "request/Confinement.h"
#include "request/CrcCache.h"
#include "request/Delivery.h"
#include "request/FolderResolution.h"
#include "request/HandlerContext.h"
#include "request/LoginPlaces.h"
#include "request/PathSplitting.h"
#include "request/ZipLayout.h"

namespace tolvex::request {

// The server's one request handler: decode the path, log it, resolve it to a folder, open
// what it names and check the login of the folder that holds it, then give the response the file, the index document, the listing or the
// error page for the engine to send. Thread-safe: called on many connection threads at once;
// keeps no state between requests.
class RequestHandler {
public:
    // archiveBudget: the bytes of bookkeeping all folder archives in progress may hold.
    explicit RequestHandler(std::shared_ptr<const HandlerContext> context,
                            std::int64_t archiveBudget = kArchiveBudgetBytes);

    // Fills the response: its status and headers, and the file the handler opened or the page
    // it built, which the engine then sends.
    void Handle(const http::Request& request, http::Response& response) const;

    // An OnRequest that keeps the handler (and so its context) alive as long as the server
    // holds it, also for a connection thread that outlives a stop.
    static http::RequestCallback MakeRequestCallback(std::shared_ptr<const RequestHandler> handler);

private:
    // The login asked of a request: the innermost protected shared folder holding what was
    // opened, judged on its real place whatever address or link led there; for nothing opened,
    // or something inside no protected folder, the folder of the address. Realm: the link
    // name the challenge names.
    struct Guard {
        std::string_view Login;
        std::string_view Password;
        std::string_view Realm;
    };
    Guard GuardOf(const FolderResolution& where, const RequestPathParts& parts, const platform::OpenedEntry& entry,
                  const std::shared_ptr<const config::FolderList>& folders) const;
    // A request naming a file (or a folder without its "/").
    void ServeName(Delivery& deliver, platform::OpenedEntry&& entry, const RequestPathParts& parts,
                   const FolderResolution& where, std::string_view requestPath) const;
    // A request ending with "/": the index document or the listing.
    void ServeFolder(Delivery& deliver, const platform::OpenedEntry& folder, const std::string& diskPath, bool topLevel,
                     const config::FolderList* sharedFolders, bool ownPages) const;

    // A folder request with "?zip": the folder's ZIP, with the shared folders that need no
    // login at the top level; what the request's login does not admit is left out.
    struct ArchiveRequest {
        std::string_view NamedPath;  // the folder's path, which names the archive
        std::string_view HostName;
        std::string_view LoginName;
        std::string_view LoginPassword;
        // Plain HTTP while logins go over HTTPS only: nothing a protected folder holds goes
        // into the archive, whatever login came with the request.
        bool ProtectedLeftOut = false;
    };
    void ServeArchive(Delivery& deliver, platform::OpenedEntry&& folder, const std::string& diskPath, bool topLevel,
                      const std::shared_ptr<const config::FolderList>& folders, const ArchiveRequest& asked) const;

    std::shared_ptr<const HandlerContext> context_;
    ProtectedFolders protected_;
    // A busy listing page is not enumerated again while its folder is unchanged.
    mutable platform::FolderListingCache listings_;
    LoginPlacesCache loginPlaces_;
    mutable CompressedPages compressedPages_;
    std::shared_ptr<http::BodyBudget> archiveBudget_;
    // The folder walks of archives at once: a walk lists whole folders, and many at once
    // would hold many listings before the budget could tell.
    mutable std::counting_semaphore<> archiveWalks_;
    std::shared_ptr<CrcCache> archiveCrcs_;
};

}  // namespace tolvex::request
