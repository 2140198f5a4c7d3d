#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "http/Cookie.h"
#include "http/HeaderList.h"

namespace tolvex::http {

class Session;
class MimeTable;
class Connection;

// The response the request handler fills; the engine writes whatever the handler has not
// written itself once it returns.
class Response {
public:
    explicit Response(http::Connection* connection);

    std::shared_ptr<http::Session> Session;
    std::string ServerSoftware;        // value of the Server header; empty: no Server line
    std::string Realm;                 // not empty: 401 with a Basic challenge for this realm
    std::string StatusText = "OK";
    std::string BodyType = "text/html";  // value of the Content-Type header; empty: no such line
    http::Connection* Connection;
    bool HeaderSent = false;
    int StatusCode = 200;
    std::int64_t BodyLength = -1;      // Content-Length; -1: taken from the body when the header goes
    CookieList Cookies;       // one Set-Cookie line each, right after the status line
    HeaderList Headers;             // written in order; built without folding
    std::string BodyText;

    // Set by the engine from the request, read by SendBody and ServeDiskFile.
    bool HeadRequest = false;          // HEAD: headers as for GET, no body
    std::string RangeHeader;           // the request's Range header for GET and HEAD
    std::string ContentRange;          // not empty: a Content-Range line after "Connection: close"
    std::shared_ptr<http::MimeTable> MimeTable;  // the server's own table for ServeDiskFile

    // Sets StatusCode and its StatusText ("Unknown Response Code" for an unlisted code).
    void SetStatus(int code);
    // Status line, Set-Cookie lines and Headers in one send; Server, Content-Type,
    // Content-Length, "Connection: close", Content-Range and the challenge are set last, in
    // this order. Throws HeaderAlreadyWritten.
    void SendHeader();
    // BodyText, else a small page naming the status. Nothing for HEAD.
    void SendBody();
};

// The reason phrase of a status code, "Unknown Response Code" when it has none.
const char* StatusCodeText(int code);

}  // namespace tolvex::http
