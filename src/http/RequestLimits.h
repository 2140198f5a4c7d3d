#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvex::http {

// What one request may cost the server. A request beyond a limit is dropped without a
// response unless said otherwise; the server's defaults hold on the open internet, tests set
// short ones.
struct RequestLimits {
    // Request line plus header block.
    std::size_t MaxHeaderBytes = 64 * 1024;
    // A body (read for POST only).
    std::int64_t MaxBodyBytes = 16 * 1024 * 1024;
    // A parameter text that would cut into more pieces than this: an empty piece costs a whole
    // string, so a body of "&" alone would take some sixty times its size.
    std::size_t MaxParams = 65536;
    // A client that sends nothing for this long while its request is read.
    int IdleTimeoutMs = 30000;
    // The request line and header block must be complete this long after their first byte, so
    // that a client sending a byte now and then cannot hold its connection for ever.
    int HeadTimeoutMs = 60000;
    // The bodies held in memory at once, over every connection, each counted twice when its
    // parameters are parsed (they copy it). A body that does not fit waits up to BodyWaitMs
    // for room and is then answered 503.
    std::int64_t BodyMemoryBytes = 32 * 1024 * 1024;
    int BodyWaitMs = 10000;
    // After a response whose client may still be sending, the connection reads and drops its
    // input until the client closes, stays silent for LingerQuietMs, or LingerMaxMs have
    // passed; closing with unread input would reset the connection under the response.
    int LingerQuietMs = 2000;
    int LingerMaxMs = 10000;
    // A persistent connection serves at most this many requests; the last response says
    // "Connection: close". 1: every connection ends after its first response.
    int MaxRequestsPerConnection = 1000;
    // A persistent connection waits this long for the first byte of its next request.
    int KeepAliveIdleMs = 30000;
    // A response whose client accepts no byte for this long ends with its connection.
    int SendStallMs = 60000;
    // A body must be whole this long after the end of its head, however it trickles.
    int BodyTimeoutMs = 60000;
    // A body the handler pulls itself (an upload) may take as long as it moves: it ends only
    // when the client stays silent this long while the handler waits for it.
    int StreamedBodyIdleMs = 60000;
    // The listing pages held for sending at once, over every connection: a page reserves its
    // room before it is built, waits up to PageWaitMs for room and is then answered 503.
    std::int64_t PageMemoryBytes = std::int64_t{64} << 20;
    int PageWaitMs = 10000;
    // The memory of the files compressed while they are sent, over every connection (about a
    // third of a MiB each): a file that finds no room goes out uncompressed.
    std::int64_t CompressionMemoryBytes = std::int64_t{24} << 20;
};

}  // namespace tolvex::http
