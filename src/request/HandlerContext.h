#pragma once

#include <memory>
#include <string>

#include "config/FolderList.h"
#include "request/AccessLog.h"
#include "request/AcmeChallenges.h"
#include "request/LiveRowFeed.h"

namespace tolvex::request {

// What plain HTTP may still do while an HTTPS port is set.
struct HttpsRule {
    int Port = 0;          // the HTTPS port; 0: no HTTPS, plain HTTP does everything
    bool Serving = false;  // the port listens with a certificate
    bool LoginsOnly = true;
    bool RedirectAll = false;
    // The certificate comes from the owner's files or a CA, not generated here: a browser
    // may be told to keep to HTTPS.
    bool TrustedCertificate = false;
};

// What the request handler needs of the application: the core implements it, tests use a
// fake. Every member is called on connection threads, many at once, and must be thread-safe.
class HandlerContext {
public:
    virtual ~HandlerContext() = default;

    // The application folder (UTF-8, "\" or "/"), without a trailing separator; fixed
    // for the whole run.
    virtual const std::string& AppFolder() const = 0;
    // The shared folders as published right now. The handler takes one snapshot per request
    // and uses it throughout, so it never sees a list the settings dialog is replacing.
    virtual std::shared_ptr<const config::FolderList> FolderListSnapshot() const = 0;
    // The Icons option as it is now (2: the "Linux" set); read afresh for every listing.
    virtual int Icons() const = 0;
    // The access log file below AppFolder.
    virtual const AccessLogFile& AccessLog() const = 0;
    // Where every access-log row is offered; it drops rows while nobody listens.
    virtual LiveRowFeed& LiveRows() const = 0;
    // The HTTPS rule as it is now; read afresh for every plain request.
    virtual HttpsRule Https() const { return {}; }
    // The http-01 challenges answered while a certificate is being obtained.
    virtual const AcmeChallenges& Challenges() const = 0;
};

}  // namespace tolvex::request
