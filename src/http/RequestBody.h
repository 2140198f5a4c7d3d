#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tolvex::http {

class Request;

// The body of a request as its handler pulls it, for bodies far larger than memory (an upload
// written to disk as it arrives): the bytes of its Content-Length, or of its chunked coding
// decoded. Nothing of it is reserved in memory, and its only time rule is that the client
// never stays silent for StreamedBodyIdleMs (60 s) while the handler waits for it. What the
// handler leaves unread ends the connection after the response (never kept).
class RequestBody {
public:
    virtual ~RequestBody() = default;
    // Up to count bytes of the body into target, waiting for the client when none are there;
    // 0 only at its end. Throws RequestLimitExceeded when the client is silent too long or the
    // chunked coding is broken, ConnectionClosedGracefully when it closes before the end;
    // the handler lets these go, and the connection ends without a response.
    virtual std::size_t Read(char* target, std::size_t count) = 0;
    // What Content-Length said; -1 for a chunked body.
    virtual std::int64_t DeclaredLength() const = 0;
    // Every byte of it has been read.
    virtual bool Finished() const = 0;
};

// Asked with a request's head (path, headers, login known; nothing of its body read) when it
// declares a body: true when its handler pulls the body itself (Request::Body), false when
// the engine reads it as it always has (a POST's parameters, within the memory for bodies).
using StreamsBodyCallback = std::function<bool(const Request& head)>;

}  // namespace tolvex::http
