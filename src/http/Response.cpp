/*
 * Builds and writes one HTTP/1.1 response over a Connection. The handler picks a body (text, a
 * page in a pooled buffer, an open file, a sized BodySource or a producer that streams pieces),
 * and Send then settles validators, compression and range, writes the header block once and then
 * the body. ReadConditions must run before Send, which uses its results for 304, gzip and 206 or
 * 416 answers. Page buffers are borrowed from a pool and returned in the destructor, while page
 * and compression room is held against shared budgets.
 */
#include "http/Response.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include "http/Connection.h"
#include "http/Error.h"
#include "http/Gzip.h"
#include "http/HttpDate.h"
#include "http/MimeTable.h"
#include "http/PageBufferPool.h"
#include "http/RequestReader.h"
#include "platform/AsciiText.h"

namespace tolvex::http {

namespace {

std::string Decimal(std::int64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::string Hex(std::uint64_t value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return std::string(digits, end);
}

// Calls each with every trimmed, non-empty item of a comma-separated list.
template <typename Each>
void ForEachListItem(std::string_view list, Each each) {
    // Empty items from doubled or trailing commas are skipped: "a,,b," calls each with "a" and "b"
    // only.
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = platform::TrimText(list.substr(0, comma));
        if (!item.empty()) each(item);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = platform::LowerAsciiLetter(c);
    return out;
}

// Accept-Encoding: gzip named with a q-value above 0, or "*" so when gzip is not named.
bool TakesGzip(std::string_view acceptEncoding) {
    // A later item overrides an earlier one for the same coding, and a named gzip beats "*" in
    // either order: "*;q=0, gzip" takes gzip, "gzip;q=0, *" refuses it.
    std::optional<bool> gzip;
    std::optional<bool> any;
    ForEachListItem(acceptEncoding, [&](std::string_view item) {
        const std::size_t semicolon = item.find(';');
        const std::string coding = Lower(platform::TrimText(item.substr(0, semicolon)));
        bool wanted = true;
        if (semicolon != std::string_view::npos) {
            const std::string parameters = Lower(item.substr(semicolon + 1));
            const std::size_t q = parameters.find("q=");
            if (q != std::string::npos) {
                const std::string_view value = platform::TrimText(std::string_view(parameters).substr(q + 2));
                // A q-value counts as above zero when its leading run of digits and dots holds a
                // nonzero digit: "q=0.5" and "q=1" accept, "q=0", "q=0.000" and "q=" refuse.
                wanted = value.substr(0, value.find_first_not_of("0123456789.")).find_first_of("123456789") !=
                         std::string_view::npos;
            }
        }
        if (coding == "gzip" || coding == "x-gzip") gzip = wanted;
        if (coding == "*") any = wanted;
    });
    return gzip ? *gzip : any.value_or(false);
}

// Repeated header lines are joined with commas so they parse as one list.
std::string JoinedValues(const HeaderList& headers, std::string_view name) {
    std::vector<std::string> values;
    headers.CollectValues(name, values);
    std::string joined;
    for (const std::string& value : values) {
        if (!joined.empty()) joined.push_back(',');
        joined.append(value);
    }
    return joined;
}

// The Date header's value, worked out once a second per thread.
const std::string& DateNow() {
    // thread_local gives each thread its own cached text, so no lock is needed and the date is
    // formatted at most once per second per thread.
    thread_local std::time_t formattedSecond = -1;
    thread_local std::string text;
    const std::time_t now = std::time(nullptr);
    if (now != formattedSecond) {
        text = FormatHttpDate(now);
        formattedSecond = now;
    }
    return text;
}

// A file is compressed, and a source made, this much at a time.
constexpr std::size_t kPieceBytes = 64 * 1024;

// A streamed body's pieces leave once this much of them is buffered: the small pieces of an
// archive's headers share a send, and the buffer never holds more than about this.
constexpr int kStreamFlushBytes = 64 * 1024;

// Each piece as one chunk of the chunked transfer coding; an empty piece would end the body.
class ChunkedSink : public StreamSink {
public:
    explicit ChunkedSink(Connection& connection) : connection_(connection) {}
    void Write(std::string_view bytes) override {
        if (bytes.empty()) {
            return;
        }
        // The size line is lowercase hex plus CR LF: a 300-byte piece goes out as "12c\r\n", the
        // bytes, then "\r\n".
        char head[24];
        char* end = std::to_chars(head, head + 16, bytes.size(), 16).ptr;
        *end++ = '\r';
        *end++ = '\n';
        connection_.WriteText(std::string_view(head, static_cast<std::size_t>(end - head)));
        connection_.WriteBody(bytes);
        connection_.WriteText("\r\n");
    }

private:
    Connection& connection_;
};

// Each piece as it is: the end of the connection ends the body.
class PlainSink : public StreamSink {
public:
    explicit PlainSink(Connection& connection) : connection_(connection) {}
    void Write(std::string_view bytes) override { connection_.WriteBody(bytes); }

private:
    Connection& connection_;
};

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
        case 429: return "Too Many Requests";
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
    // Only a buffer actually taken while a pool exists goes back to it.
    if (pageBuffers_ != nullptr && pageBufferTaken_) {
        pageBuffers_->Give(std::move(pageBuffer_));
    }
}

void Response::SetStatus(int code) {
    StatusCode = code;
    StatusText = StatusCodeText(code);
}

std::string& Response::PageBuffer() {
    // The buffer is taken at most once per response; later calls return the same string, and with
    // no pool the response's own string is used.
    if (!pageBufferTaken_) {
        pageBufferTaken_ = true;
        if (pageBuffers_ != nullptr) {
            pageBuffer_ = pageBuffers_->Take();
        }
    }
    return pageBuffer_;
}

void Response::HoldPageRoom(std::size_t bytes) {
    if (pageBuffers_ == nullptr) {
        return;
    }
    // Room held before is released first, so a second call replaces the reservation rather than
    // adding to it; room not granted within the wait throws NoRoomForPage.
    pageRoom_.Release();
    if (!pageRoom_.Take(pageBuffers_->Budget(), static_cast<std::int64_t>(bytes), pageBuffers_->PageWaitMs())) {
        throw NoRoomForPage();
    }
}

void Response::ReadConditions(const HeaderList& requestHeaders) {
    // Accept-Encoding and If-None-Match may come on several lines and are joined; the two
    // date-like conditions take a single value.
    Asked.AcceptsGzip = TakesGzip(JoinedValues(requestHeaders, "Accept-Encoding"));
    Asked.IfNoneMatch = JoinedValues(requestHeaders, "If-None-Match");
    Asked.IfModifiedSince = requestHeaders.HeaderValue("If-Modified-Since");
    Asked.IfRange = requestHeaders.HeaderValue("If-Range");
}

void Response::UsePage(std::size_t length, bool compressible, std::shared_ptr<const std::string> gzipped) {
    // Each Use method drops the body chosen before, so the last one chosen is the one sent.
    DropBody();
    usesPage_ = true;
    pageLength_ = length;
    pageCompressible_ = compressible;
    gzippedPage_ = std::move(gzipped);
}

void Response::UseFile(platform::UniqueFd file, std::int64_t size, std::optional<FileStamp> stamp) {
    DropBody();
    file_ = std::move(file);
    fileSize_ = size;
    stamp_ = stamp;
}

void Response::UseStream(StreamProducer producer) {
    DropBody();
    producer_ = std::move(producer);
}

void Response::UseSource(std::unique_ptr<BodySource> source, std::string etag) {
    DropBody();
    source_ = std::move(source);
    sourceEtag_ = std::move(etag);
    // the length is known now, so the connection may be kept after the body
    BodyLength = static_cast<std::int64_t>(source_->Size());
}

// BodyLength is reset only when a source set it, so a length the handler set is kept; releasing
// compression room here returns what CompressFile took, and clearing producer_ also drops its
// compressing producer.
void Response::DropBody() {
    producer_ = nullptr;
    if (source_) {
        source_.reset();
        BodyLength = -1;
    }
    usesPage_ = false;
    pageCompressible_ = false;
    gzippedPage_.reset();
    file_.Reset();
    stamp_.reset();
    sourceEtag_.clear();
    compressionRoom_.Release();
}

// A page body is the first pageLength_ bytes of the pooled buffer, which may hold more than the
// page.
std::string_view Response::Body() const {
    if (usesPage_) {
        return std::string_view(pageBuffer_.data(), pageLength_);
    }
    return BodyText;
}

void Response::Send() {
    std::int64_t bodyOffset = 0;
    std::shared_ptr<const std::string> compressed;
    bool notModified = false;
    if (file_.IsValid()) {
        // A 304 is only considered for a stamped file answered 200 with no challenge; it clears
        // the body and length so the header carries no Content-Length.
        notModified = stamp_ && StatusCode == 200 && Realm.empty() && ApplyValidators();
        if (notModified) {
            SetStatus(304);
            file_.Reset();
            BodyType.clear();
            BodyText.clear();
            BodyLength = -1;
        } else if (!CompressFile()) {
            bodyOffset = ApplyRange(fileSize_);
        }
    } else if (source_) {
        Headers.SetHeader("ETag", sourceEtag_);
        // A source has no modification time, so If-Range can keep the range only by matching its
        // ETag.
        KeepRangeOnlyFor(sourceEtag_, std::nullopt);
        bodyOffset = ApplyRange(static_cast<std::int64_t>(source_->Size()));
    } else if (usesPage_) {
        if (GzipWanted(pageCompressible_)) {
            // A page compressed in advance is reused, else the whole page is compressed now;
            // BodyLength then becomes the compressed size.
            compressed = gzippedPage_ ? gzippedPage_ : std::make_shared<const std::string>(GzipCompress(Body()));
            Headers.SetHeader("Content-Encoding", "gzip");
        }
        BodyLength = static_cast<std::int64_t>(compressed ? compressed->size() : pageLength_);
    }
    // A small body leaves in the same send as its header; a large one follows it, and one
    // made piece by piece leaves as its pieces fill a send.
    BufferedWriteScope buffered(*connection_, producer_ || source_ ? kStreamFlushBytes : -1);
    SendHeader();
    // A HEAD gets the header a GET would get, with no body bytes.
    if (!HeadRequest && !notModified) {
        if (producer_) {
            SendStream();
        } else if (compressed) {
            connection_->WriteBody(*compressed);
        } else if (file_.IsValid()) {
            connection_->WriteFileRange(file_.Get(), bodyOffset, BodyLength);
        } else if (source_) {
            SendSource(bodyOffset);
        } else {
            connection_->WriteBody(Body());
        }
    }
    buffered.Finish();
}

void Response::SendStream() {
    // The final "0\r\n\r\n" is the last chunk and an empty trailer; ChunkedSink skips empty writes
    // so no earlier piece can end the body.
    if (ChunkedAllowed) {
        ChunkedSink sink(*connection_);
        producer_(sink);
        connection_->WriteText("0\r\n\r\n");
    } else {
        PlainSink sink(*connection_);
        producer_(sink);
    }
}

void Response::SendSource(std::int64_t offset) {
    // One buffer is reused for every read, each asking at most what is left of BodyLength so a
    // range ends on its last byte: 100000 bytes are read as 65536, then 34464.
    std::string piece(kPieceBytes, '\0');
    for (std::int64_t left = BodyLength; left > 0;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(left, kPieceBytes));
        const std::size_t made = source_->ReadAt(static_cast<std::uint64_t>(offset), piece.data(), wanted);
        if (made == 0) {
            throw NoDataToRead();  // the body ended before its length
        }
        connection_->WriteText(std::string_view(piece.data(), made));
        offset += static_cast<std::int64_t>(made);
        left -= static_cast<std::int64_t>(made);
    }
}

bool Response::ApplyValidators() {
    // The strong ETag joins inode, size and nanosecond modification time in hex, so a change to
    // any of them gives a new tag.
    const std::string etag = "\"" + Hex(stamp_->Inode) + "-" + Hex(static_cast<std::uint64_t>(fileSize_)) + "-" +
                             Hex(static_cast<std::uint64_t>(stamp_->ModifiedNs)) + "\"";
    Headers.SetHeader("Last-Modified", FormatHttpDate(stamp_->ModifiedTime));
    Headers.SetHeader("ETag", etag);

    // If-Range is judged against these fresh validators before the conditions below are checked.
    KeepRangeOnlyFor(etag, stamp_->ModifiedTime);

    // If-None-Match, when present, decides alone and If-Modified-Since is not looked at; a "W/"
    // prefix is dropped so weak tags compare against the strong one.
    if (!Asked.IfNoneMatch.empty()) {
        bool matches = false;
        ForEachListItem(Asked.IfNoneMatch, [&](std::string_view tag) {
            if (tag.starts_with("W/")) tag.remove_prefix(2);
            matches = matches || tag == "*" || tag == etag;
        });
        return matches;
    }
    if (!Asked.IfModifiedSince.empty()) {
        const std::optional<std::int64_t> since = ParseHttpDate(platform::TrimText(Asked.IfModifiedSince));
        // A file modified at or before the client's date counts as not modified; an unreadable
        // date never does.
        return since && *since >= stamp_->ModifiedTime;
    }
    return false;
}

bool Response::GzipWanted(bool compressible) {
    if (!compressible) {
        return false;
    }
    // both forms exist for this address: a cache keeps them apart by the request's header
    Headers.SetHeader("Vary", "Accept-Encoding");
    // Vary is set even when this client gets the plain form, since the answer depends on its
    // header; ranges, statuses other than 200 and challenges are never compressed.
    return Asked.AcceptsGzip && RangeHeader.empty() && StatusCode == 200 && Realm.empty();
}

bool Response::CompressFile() {
    // Only stamped files of at least kMinCompressedFile bytes and of a compressible type qualify.
    if (!GzipWanted(stamp_ && fileSize_ >= kMinCompressedFile && IsCompressibleType(BodyType))) {
        return false;
    }
    // A HEAD makes nothing: it only says what the GET would get at this moment.
    constexpr auto kRoom = static_cast<std::int64_t>(GzipStream::kMemoryBytes + kPieceBytes);
    // A GET reserves room with no wait, so a full budget sends the file as it is instead of
    // delaying it; a HEAD only compares use with capacity and takes nothing.
    const bool room = HeadRequest ? !CompressionBudget || CompressionBudget->InUse() + kRoom <= CompressionBudget->Capacity()
                                  : compressionRoom_.Take(CompressionBudget, kRoom, 0);
    if (!room) {
        return false;  // the compressions in progress fill the budget: this one goes as it is
    }
    Headers.SetHeader("Content-Encoding", "gzip");
    // Its length is known only once it is made: chunked, or ended by the close for a client
    // that reads no chunks.
    if (!ChunkedAllowed) {
        ConnectionOption = "close";
        // The connection is also marked to close so it is not reused after a body with no length.
        connection_->ClosesAfterResponse = true;
    }
    const int fd = file_.Get();
    const std::int64_t size = fileSize_;
    // The producer captures descriptor and size by value and reads with pread at explicit offsets;
    // file_ must stay open until it runs, which Send does before returning. Reaching size marks
    // the last piece so the compressor writes the gzip end.
    producer_ = [fd, size](StreamSink& sink) {
        GzipStream gzip;
        std::string piece(kPieceBytes, '\0');
        std::string out;
        for (std::int64_t at = 0; at < size;) {
            const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(size - at, kPieceBytes));
            const ssize_t n = ::pread(fd, piece.data(), wanted, static_cast<off_t>(at));
            // A read cut short by a signal is retried at the same offset.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                throw NoDataToRead();  // the file shrank while it was sent
            }
            at += n;
            out.clear();
            gzip.Compress(std::string_view(piece.data(), static_cast<std::size_t>(n)), at == size, out);
            sink.Write(out);
        }
    };
    return true;
}

void Response::KeepRangeOnlyFor(std::string_view etag, std::optional<std::int64_t> modifiedTime) {
    // A quoted If-Range must equal the ETag, anything else must parse as a date equal to the
    // modification time; a mismatch drops the range so the full body is sent.
    if (!RangeHeader.empty() && !Asked.IfRange.empty()) {
        const std::string_view ifRange = platform::TrimText(Asked.IfRange);
        const bool current =
            ifRange.starts_with('"') ? ifRange == etag : modifiedTime && ParseHttpDate(ifRange) == modifiedTime;
        if (!current) {
            RangeHeader.clear();
        }
    }
}

std::int64_t Response::ApplyRange(std::int64_t size) {
    std::int64_t offset = 0;
    BodyLength = size;
    // Ranges apply only to a plain 200 without challenge; a Range that ParseByteRange cannot read
    // leaves the whole body.
    if (!RangeHeader.empty() && StatusCode == 200 && Realm.empty()) {
        if (std::optional<ByteRange> range = ParseByteRange(RangeHeader, size)) {
            if (range->Satisfiable) {
                SetStatus(206);
                // Example: "bytes=10-19" on 100 bytes gives 206, "bytes 10-19/100", offset 10 and
                // a length of 10.
                contentRange_ = "bytes " + std::to_string(range->First) + "-" + std::to_string(range->Last) + "/" +
                                std::to_string(size);
                offset = range->First;
                BodyLength = range->Last - range->First + 1;
            } else {
                SetStatus(416);
                contentRange_ = "bytes */" + std::to_string(size);
                BodyLength = 0;
            }
        }
    }
    return offset;
}

void Response::SendHeader() {
    // A second call throws, since the header block can go on the wire only once.
    if (headerSent_) {
        throw HeaderAlreadyWritten();
    }
    headerSent_ = true;
    // every response says when it was made, so a cache in front can judge its age
    Headers.SetHeader("Date", DateNow());
    Headers.SetHeader("Server", ServerSoftware);
    Headers.SetHeader("Content-Type", BodyType);
    // A text body with no length set gets its size; BodyLength stays -1 only without text or for a
    // streamed body.
    if (BodyLength == -1 && !BodyText.empty()) {
        BodyLength = static_cast<std::int64_t>(BodyText.size());
    }
    // A producer's length is never known: chunked when allowed, else no length at all so the close
    // ends the body.
    if (producer_) {
        BodyLength = -1;
        if (ChunkedAllowed) {
            Headers.SetHeader("Transfer-Encoding", "chunked");
        }
    } else if (BodyLength >= 0) {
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
    // A realm turns the response into a 401 whose Basic challenge replaces any the handler set.
    if (!Realm.empty()) {
        SetStatus(401);
        challenge = "Basic realm=\"" + Realm + "\"";
    }
    if (!challenge.empty()) {
        // Cleared and then appended as a new line, so the challenge ends up after every other
        // header.
        Headers.SetHeader("WWW-Authenticate", "");
        Headers.Add("WWW-Authenticate" + Headers.Separator + challenge);
    }

    std::string block;
    block.reserve(256);
    // The status line always says HTTP/1.1; cookies precede the other headers, and the whole block
    // leaves in one WriteText call.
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
