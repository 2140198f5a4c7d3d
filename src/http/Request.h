#pragma once

#include <memory>
#include <string>
#include <vector>

#include "http/Cookie.h"
#include "http/HeaderList.h"
#include "http/RequestBody.h"

namespace tolvex::http {

class Session;

// One request as read from the wire, handed to the request handler. Texts are the bytes the
// client sent; nothing is converted between code pages and percent escapes stay as sent.
class Request {
public:
    // Kept alive by the request even when the cleaner or a server stop ends the session
    // meanwhile; empty while sessions are off.
    std::shared_ptr<http::Session> Session;
    std::string PeerAddress;    // the client's dotted IPv4 address
    // The address the connection arrived at (as PeerAddress, IPv6 without brackets); filled
    // only for a request that names no host, which needs it for an address of its own.
    std::string LocalAddress;
    std::string HostName;       // Host header, else the host of an absolute target
    std::string RequestPath;    // path of the target ("/a/b.html"), escapes kept; "*" for *
    std::string Command;        // GET, POST or HEAD (upper-cased as received)
    std::string Version;        // text after the last blank of the request line
    std::string LoginName;      // Basic credentials, before the first ":"
    std::string LoginPassword;  // Basic credentials, after the first ":"
    std::string ParamText;      // the body, then CR LF and the query when both are there
    bool HasAuthorization = false;
    bool OverTls = false;  // it came over an HTTPS port
    HeaderList Headers;               // every header line as read; the last entry is empty
    std::vector<std::string> Params;  // ParamText cut at "&" and decoded
    CookieList Cookies;               // from every Cookie header, in order
    // The body for the handler to pull, when it asked for it (StreamsBodyCallback); empty
    // otherwise (a POST's body is then in ParamText).
    std::shared_ptr<RequestBody> Body;
};

}  // namespace tolvex::http
