#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/BodyBudget.h"
#include "http/BodySource.h"
#include "http/Cookie.h"
#include "http/HeaderList.h"
#include "platform/UniqueFd.h"

namespace tolvex::http {

class Session;
class MimeTable;
class Connection;
class PageBufferPool;
class Request;
class Response;

// Where a body made while it is sent goes, piece by piece, as it is made.
class StreamSink {
public:
    virtual ~StreamSink() = default;
    virtual void Write(std::string_view bytes) = 0;
};
// Makes a streamed body into the sink; an exception ends the connection without the body's
// end, so a client never takes a broken body for a whole one.
using StreamProducer = std::function<void(StreamSink& sink)>;

// The request handler: it fills the response, and the engine sends it once this returns.
using RequestCallback = std::function<void(Request& request, Response& response)>;

// The response the request handler fills. The handler says what the body is (a text, a page
// built in the response's page buffer, or an opened file) and never writes it: the engine
// sends every response through Send, the one place where a body leaves.
class Response {
public:
    // pageBuffers: where page buffers are taken from and given back to; none: the response
    // has a buffer of its own.
    explicit Response(http::Connection* connection, PageBufferPool* pageBuffers = nullptr);
    ~Response();
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    std::shared_ptr<http::Session> Session;
    std::string ServerSoftware;  // value of the Server header; empty: no Server line
    std::string Realm;           // not empty: 401 with a Basic challenge for this realm
    std::string StatusText = "OK";
    std::string BodyType = "text/html";  // value of the Content-Type header; empty: no such line
    int StatusCode = 200;
    std::int64_t BodyLength = -1;  // Content-Length; -1: taken from the body when the header goes
    CookieList Cookies;            // one Set-Cookie line each, right after the status line
    HeaderList Headers;            // written in order; built without folding
    std::string BodyText;          // the body when neither a page nor a file is given
    // Value of the Connection header, set by the engine: "close" when the connection ends
    // after this response; empty (no such line) or "keep-alive" when it is kept.
    std::string ConnectionOption = "close";

    // Set by the engine from the request, read by Send.
    bool HeadRequest = false;                    // HEAD: headers as for GET, no body
    std::string RangeHeader;                     // the request's Range header for GET and HEAD
    bool ChunkedAllowed = false;                 // the client reads chunked bodies (HTTP/1.1)
    std::shared_ptr<http::MimeTable> MimeTable;  // the server's own table
    // The memory of the files compressed at once, over every connection; none: no bound.
    std::shared_ptr<BodyBudget> CompressionBudget;

    // What the request says of the bodies it takes and the copies it holds, read by Send.
    struct Conditions {
        bool AcceptsGzip = false;  // Accept-Encoding names gzip (or *) with a q-value above 0
        std::string IfNoneMatch;   // every If-None-Match value, joined by ","
        std::string IfModifiedSince;
        std::string IfRange;
    };
    Conditions Asked;
    // Fills Asked from the request's header lines (of a GET or HEAD).
    void ReadConditions(const HeaderList& requestHeaders);

    // What tells one content of a file from another for caches: a file given with it goes out
    // with Last-Modified, ETag and Date, answers a matching conditional request with 304,
    // and honours If-Range.
    struct FileStamp {
        std::int64_t ModifiedTime = 0;  // unix seconds
        std::int64_t ModifiedNs = 0;
        std::uint64_t Inode = 0;
    };
    // Files of a compressible type from this size up are sent gzip-compressed to a client that
    // takes it, compressed as they are sent (so without Content-Length, HEAD alike), as long as
    // the compressions in progress leave room in CompressionBudget; else as they are.
    static constexpr std::int64_t kMinCompressedFile = 1024;

    // Sets StatusCode and its StatusText ("Unknown Response Code" for an unlisted code).
    void SetStatus(int code);

    // A buffer to build a page in where it is sent from: a page of megabytes is neither
    // copied nor, with buffers kept by the engine, faulted in afresh. Its content is junk
    // until written; UsePage then makes its first length bytes the body.
    std::string& PageBuffer();
    // Reserves room for a page of about bytes in the server's budget for pages, waiting for
    // others to be sent as long as the server allows; throws NoRoomForPage when there is none
    // (the engine answers 503). Held until the response ends.
    void HoldPageRoom(std::size_t bytes);
    // compressible: the page goes out gzip-compressed to a client that takes it (never for a
    // Range request); gzipped: its compressed form when the caller already has it.
    void UsePage(std::size_t length, bool compressible = false, std::shared_ptr<const std::string> gzipped = nullptr);
    // An opened file of size bytes as the body, held open by the response until it is sent;
    // with a stamp, a file served as itself (validators, conditions, compression), without
    // one a status page.
    void UseFile(platform::UniqueFd file, std::int64_t size, std::optional<FileStamp> stamp = std::nullopt);
    // A body of a length nobody knows in advance, made by producer while it is sent: chunked
    // for a client that reads chunks (ChunkedAllowed), else ended by the end of the
    // connection. Never compressed, never cut to a Range; HEAD sends the headers only.
    void UseStream(StreamProducer producer);
    bool Streams() const { return static_cast<bool>(producer_); }
    // A body of a length known before its first byte, made piece by piece as it is sent: its
    // Content-Length is the source's size and etag its ETag; a Range of it is answered like a
    // file's (an If-Range other than etag: the whole body). Never compressed; HEAD sends the
    // headers only.
    void UseSource(std::unique_ptr<BodySource> source, std::string etag);
    // The source given; nullptr when none.
    BodySource* Source() const { return source_.get(); }
    // The stream given; empty when none.
    const StreamProducer& Stream() const { return producer_; }
    // Forgets a page, file or stream given, so that BodyText is the body again.
    void DropBody();

    // What follows the header when no file is given: the page, else BodyText.
    std::string_view Body() const;
    // The file given; an invalid descriptor when none.
    const platform::UniqueFd& File() const { return file_; }

    bool HeaderSent() const { return headerSent_; }
    // The response goes out: status line and headers, then the body, nothing of it for HEAD.
    // A stamped file whose copy the client holds answers 304 without a body; a file answers a
    // GET or HEAD Range of one span with 206 or 416 (a failing If-Range: the whole file); a
    // compressible page or file goes out gzip-compressed when asked and no Range is; a stream
    // is made into the connection as it goes (see UseStream); a source like a file's body.
    // Every response carries Date. A small body leaves in the
    // header's own send; a larger text or page follows it straight from where it lies, a
    // larger file by sendfile(). Throws HeaderAlreadyWritten the second time.
    void Send();

private:
    // Status line, Set-Cookie lines and Headers as one block; Server, Content-Type,
    // Content-Length, "Connection: close", Content-Range and the challenge are set last, in
    // this order.
    void SendHeader();
    // The span of a body of size bytes the Range header asks for: sets the status, the
    // Content-Range and BodyLength, and returns the span's offset.
    std::int64_t ApplyRange(std::int64_t size);
    // An If-Range that names another version than etag (or modifiedTime, for a date) drops the
    // Range: a range of one version is never spliced onto another.
    void KeepRangeOnlyFor(std::string_view etag, std::optional<std::int64_t> modifiedTime);
    // The streamed body: its pieces as chunks, or as they are, through the write buffer.
    void SendStream();
    // BodyLength bytes of the source from offset.
    void SendSource(std::int64_t offset);
    // Sets Last-Modified and ETag; true when the client's copy is current (304).
    bool ApplyValidators();
    // Whether a body that may be compressed goes out compressed for this request (also sets
    // Vary when it may).
    bool GzipWanted(bool compressible);
    // Makes the file's body a gzip stream when it goes out compressed; false when it goes as
    // it is.
    bool CompressFile();

    http::Connection* connection_;  // reached by Send alone
    bool headerSent_ = false;
    std::string contentRange_;  // not empty: a Content-Range line after "Connection: close"
    PageBufferPool* pageBuffers_;
    BodyReservation pageRoom_;
    std::string pageBuffer_;
    bool pageBufferTaken_ = false;
    bool usesPage_ = false;
    std::size_t pageLength_ = 0;
    bool pageCompressible_ = false;
    std::shared_ptr<const std::string> gzippedPage_;
    platform::UniqueFd file_;
    std::int64_t fileSize_ = 0;
    std::optional<FileStamp> stamp_;
    StreamProducer producer_;
    std::unique_ptr<BodySource> source_;
    std::string sourceEtag_;
    BodyReservation compressionRoom_;
};

// The reason phrase of a status code, "Unknown Response Code" when it has none.
const char* StatusCodeText(int code);

}  // namespace tolvex::http
