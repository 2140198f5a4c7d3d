#include "http/Response.h"

#include <charconv>
#include <optional>

#include "http/Connection.h"
#include "http/Error.h"
#include "http/PageBufferPool.h"
#include "http/RequestReader.h"

namespace tolvex::http {

namespace {

std::string Decimal(std::int64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

}  // namespace

const char* StatusCodeText(int code) {
    switch (code) {
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 203: return "Non-authoritative Information";
        case 204: return "No Content";
        case 205: return "Reset Content";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Moved Temporarily";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 305: return "Use Proxy";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method not allowed";
        case 406: return "Not Acceptable";
        case 407: return "Proxy Authentication Required";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 411: return "Length Required";
        case 412: return "Precondition Failed";
        case 413: return "Request Entity To Long";
        case 414: return "Request-URI Too Long. 256 Chars max";
        case 415: return "Unsupported Media Type";
        case 416: return "Requested Range Not Satisfiable";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway timeout";
        case 505: return "HTTP version not supported";
        default: return "Unknown Response Code";
    }
}

Response::Response(http::Connection* connection, PageBufferPool* pageBuffers)
    : connection_(connection), pageBuffers_(pageBuffers) {
    Headers.FoldOnSet = false;
}

Response::~Response() {
    if (pageBuffers_ != nullptr && pageBufferTaken_) {
        pageBuffers_->Give(std::move(pageBuffer_));
    }
}

void Response::SetStatus(int code) {
    StatusCode = code;
    StatusText = StatusCodeText(code);
}

std::string& Response::PageBuffer() {
    if (!pageBufferTaken_) {
        pageBufferTaken_ = true;
        if (pageBuffers_ != nullptr) {
            pageBuffer_ = pageBuffers_->Take();
        }
    }
    return pageBuffer_;
}

void Response::UsePage(std::size_t length) {
    DropBody();
    usesPage_ = true;
    pageLength_ = length;
}

void Response::UseFile(platform::UniqueFd file, std::int64_t size) {
    DropBody();
    file_ = std::move(file);
    fileSize_ = size;
}

void Response::DropBody() {
    usesPage_ = false;
    file_.Reset();
}

std::string_view Response::Body() const {
    if (usesPage_) {
        return std::string_view(pageBuffer_.data(), pageLength_);
    }
    return BodyText;
}

void Response::Send() {
    std::int64_t fileOffset = 0;
    if (file_.IsValid()) {
        fileOffset = ApplyRange();
    } else if (usesPage_) {
        BodyLength = static_cast<std::int64_t>(pageLength_);
    }
    // A small body leaves in the same send as its header; a large one follows it.
    BufferedWriteScope buffered(*connection_);
    SendHeader();
    if (!HeadRequest) {
        if (file_.IsValid()) {
            connection_->WriteFileRange(file_.Get(), fileOffset, BodyLength);
        } else {
            connection_->WriteBody(Body());
        }
    }
    buffered.Finish();
}

std::int64_t Response::ApplyRange() {
    std::int64_t offset = 0;
    BodyLength = fileSize_;
    if (!RangeHeader.empty() && StatusCode == 200 && Realm.empty()) {
        if (std::optional<ByteRange> range = ParseByteRange(RangeHeader, fileSize_)) {
            if (range->Satisfiable) {
                SetStatus(206);
                contentRange_ = "bytes " + std::to_string(range->First) + "-" + std::to_string(range->Last) + "/" +
                                std::to_string(fileSize_);
                offset = range->First;
                BodyLength = range->Last - range->First + 1;
            } else {
                SetStatus(416);
                contentRange_ = "bytes */" + std::to_string(fileSize_);
                BodyLength = 0;
            }
        }
    }
    return offset;
}

void Response::SendHeader() {
    if (headerSent_) {
        throw HeaderAlreadyWritten();
    }
    headerSent_ = true;
    Headers.SetHeader("Server", ServerSoftware);
    Headers.SetHeader("Content-Type", BodyType);
    if (BodyLength == -1 && !BodyText.empty()) {
        BodyLength = static_cast<std::int64_t>(BodyText.size());
    }
    if (BodyLength >= 0) {
        Headers.SetHeader("Content-Length", Decimal(BodyLength));
    }
    // A client told that its connection ends neither sends another request on it nor counts
    // the close as an error.
    Headers.SetHeader("Connection", ConnectionOption);
    if (!contentRange_.empty()) {
        Headers.SetHeader("Content-Range", contentRange_);
    }
    // The challenge always goes last, also one the handler set itself (a realm without a name).
    std::string challenge = Headers.HeaderValue("WWW-Authenticate");
    if (!Realm.empty()) {
        SetStatus(401);
        challenge = "Basic realm=\"" + Realm + "\"";
    }
    if (!challenge.empty()) {
        Headers.SetHeader("WWW-Authenticate", "");
        Headers.Add("WWW-Authenticate" + Headers.Separator + challenge);
    }

    std::string block;
    block.reserve(256);
    block.append("HTTP/1.1 ").append(Decimal(StatusCode)).append(" ").append(StatusText).append("\r\n");
    for (std::size_t i = 0; i < Cookies.Count(); ++i) {
        block.append("Set-Cookie: ").append(Cookies[i].CookieText()).append("\r\n");
    }
    for (std::size_t i = 0; i < Headers.Count(); ++i) {
        block.append(Headers[i]).append("\r\n");
    }
    block.append("\r\n");
    connection_->WriteText(block);
}

}  // namespace tolvex::http
