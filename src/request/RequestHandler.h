#pragma once

#include <memory>

#include "http/Server.h"
#include "platform/FolderListingCache.h"
#include "request/Confinement.h"
#include "request/Delivery.h"
#include "request/FolderResolution.h"
#include "request/HandlerContext.h"
#include "request/PageBufferPool.h"
#include "request/PathSplitting.h"

namespace tolvex::request {

// The server's one request handler: decode the path, log it, resolve it to a folder and check
// the folder's login, then send the file, the index document, the listing or the error page.
// Thread-safe: called on many connection threads at once; keeps no state between requests.
class RequestHandler {
public:
    explicit RequestHandler(std::shared_ptr<const HandlerContext> context);

    // OnRequest of the HTTP server: files go out through the engine's ServeDiskFile, as the
    // descriptor the handler opened.
    void Answer(http::ConnectionThread& thread, http::Request& request,
                              http::Response& response) const;

    // The same with the file hand-over given (tests record what would be sent). Without a
    // page sender a listing goes into BodyText.
    void Handle(const http::Request& request, http::Response& response,
                const FileSender& sendFile, const PageSender& sendPage = {}) const;

    // An OnRequest that keeps the handler (and so its context) alive as long as the server
    // holds it, also for a connection thread that outlives a stop.
    static http::RequestCallback MakeRequestCallback(std::shared_ptr<const RequestHandler> handler);

private:
    // A request naming a file (or a folder without its "/").
    void ServeName(Delivery& deliver, const platform::OpenedEntry& entry, const RequestPathParts& parts,
                   const FolderResolution& where, std::string_view requestPath) const;
    // A request ending with "/": the index document or the listing.
    void ServeFolder(Delivery& deliver, const platform::OpenedEntry& folder, const std::string& diskPath,
                     bool topLevel, const config::FolderList* sharedFolders) const;

    std::shared_ptr<const HandlerContext> context_;
    ProtectedFolders protected_;
    // A busy listing page is not enumerated again while its folder is unchanged.
    mutable platform::FolderListingCache listings_;
    mutable PageBufferPool pageBuffers_;
};

}  // namespace tolvex::request
