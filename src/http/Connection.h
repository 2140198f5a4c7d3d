#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "http/ByteQueue.h"
#include "http/Binding.h"
#include "http/SendProgress.h"

namespace tolvex::http {

class TlsContext;
class TlsSession;

// One accepted connection: blocking reads of lines and counted runs through InputBuffer,
// writes of text, bodies in memory and files, and an optional write buffer that turns many small
// writes into one send. On an HTTPS port every read and write goes through its TLS session
// once StartTls has secured it; the waits, deadlines and limits stay the same. Used by its own
// connection thread only; the one exception is DisconnectFromOtherThread, which a server stop
// calls.
class Connection {
public:
    // No bound on a line's length.
    static constexpr std::size_t NoLengthLimit = std::numeric_limits<std::size_t>::max();
    // A wait for input that ends only when input comes (or the read deadline passes).
    static constexpr int NoTimeLimit = -1;
    // A body that ends where the peer closes its sending side, not at a known length.
    static constexpr std::optional<std::int64_t> UntilPeerCloses = std::nullopt;

    // What a call does once it finds the peer gone.
    enum class WhenPeerGone {
        Continue,             // the socket is closed; the caller judges what it got
        RaiseUnlessBuffered,  // ConnectionClosedGracefully, unless input is still buffered
        Raise,                // ConnectionClosedGracefully
    };

    Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    Binding Socket;
    ByteQueue InputBuffer;
    int RecvBufferSize = 32768;
    bool PeerClosed = false;
    bool LastReadTimedOut = false;
    // The connection may be closed to make room for a new one: it has not completed its
    // request yet, or it only lingers after its response (ConnectionThreadList). Read by
    // other threads.
    std::atomic<bool> Replaceable{true};
    // Among the replaceable, the first to go: it waits for the next request of a persistent
    // connection, or lingers after its last response. Read by other threads.
    std::atomic<bool> Idle{false};
    // Among the idle, the very first to go: its last response has left, it only lingers.
    std::atomic<bool> Lingering{false};
    // A response whose client acknowledges no byte for this long ends (0: only the socket's own
    // send limit counts). The socket's send limit is then a shorter slice, after which the
    // acknowledged bytes are looked at.
    int SendStallMs = 0;
    // The connection ends right after the response being sent, so its last bytes may wait to
    // leave together with the end; a kept connection sends them at once.
    bool ClosesAfterResponse = true;

    // Accepted on an HTTPS port, whose certificate at that moment is OfferedTls (none: the
    // port has no certificate yet).
    bool TlsPort = false;
    std::shared_ptr<TlsContext> OfferedTls;
    enum class TlsStart {
        Secured,    // the handshake is done: reads and writes go through TLS
        PlainHttp,  // the client speaks plain HTTP (its first byte starts no handshake)
        Failed,     // no handshake in time, a failed one, or no certificate: nothing can be sent
    };
    // Waits for the client's first byte, then takes the handshake; every wait at most
    // waitLimitMs, all of it before deadline. Nothing is read from the socket unless the
    // first byte starts a handshake.
    TlsStart StartTls(std::chrono::steady_clock::time_point deadline, int waitLimitMs);
    bool OverTls() const { return tls_ != nullptr; }

    bool IsConnected();
    // Notices a closed peer: closes the socket, and throws as whenGone says.
    void CheckDisconnect(WhenPeerGone whenGone);
    // One wait (timeoutMs at most, or NoTimeLimit) and one receive into InputBuffer. Returns
    // the count received, 0 for nothing.
    std::size_t ReceiveChunk(WhenPeerGone whenGone, int timeoutMs);

    // The next line without its terminator (LF when empty; then a CR before it is dropped too).
    // Returns the empty text with LastReadTimedOut set when nothing more arrives (time-out, or
    // the peer closed after part of a line). maxLength bounds the bytes a line may take
    // (terminator included); beyond it RequestLimitExceeded is thrown.
    std::string ReadLine(std::string_view terminator = {}, int timeoutMs = NoTimeLimit,
                         std::size_t maxLength = NoLengthLimit);
    // Appends a body of length bytes to body, or everything until the peer closes
    // (UntilPeerCloses). More than maxSize bytes throw RequestLimitExceeded; a peer silent for
    // timeoutMs throws it too; a peer that closes before length bytes throws
    // ConnectionClosedGracefully.
    void ReadBodyInto(std::string& body, std::optional<std::int64_t> length, int timeoutMs = NoTimeLimit,
                      std::int64_t maxSize = std::numeric_limits<std::int64_t>::max());

    void WriteBytes(const void* data, std::size_t count);
    void WriteText(std::string_view text);
    void WriteLine(std::string_view text);
    // A body in memory: a small one joins what is buffered (the header's own send), a larger
    // one leaves straight from where it lies, after what is buffered, without a copy.
    void WriteBody(std::string_view body);
    // count bytes of an open file from offset: a small run joins what is buffered, a larger
    // one follows it by sendfile().
    void WriteFileRange(int fileFd, std::int64_t offset, std::int64_t count);

    // Write buffering nests: only the outermost EndBufferedWrite sends. threshold: the
    // buffer is sent once it holds that many bytes (-1: only at the end). The outermost also
    // starts the clock of SendStallMs.
    void BeginBufferedWrite(int threshold);
    void EndBufferedWrite();

    // From then on every wait for input ends at deadline at the latest, as a time-out.
    void SetReadDeadline(std::chrono::steady_clock::time_point deadline);
    void ClearReadDeadline() { hasReadDeadline_ = false; }

    void Disconnect();
    // What a client may still send once its response has gone out.
    enum class InputAfterResponse {
        None,     // it said it closes, and every byte of its request was read
        Unknown,  // nothing known: a next request may be on its way
        Pending,  // more is on its way (a body that was not read)
    };
    // The end of a connection after a response: the sending side is shut down first (the
    // client gets every byte and then the end), then input is read and dropped until the
    // client closes, stays silent for quietMs, or totalMs have passed, so that no unread input
    // turns the close into a reset. Only a client that said it closes, with nothing of it
    // left unread, gets a plain close: any other may send its next request a moment later,
    // and a close would answer that with a reset that destroys the unread response.
    void CloseLingering(InputAfterResponse input, int quietMs, int totalMs);
    // Over TLS, the end of the stream (close_notify) for a connection that ends between
    // requests: the client sees a clean end, and the session stays in the server's cache for
    // resumption by its ID (one ended without it is dropped). Nothing on a plain connection.
    void EndTlsStream();
    // Wakes this connection's thread from any wait; the thread then finds its peer gone.
    void DisconnectFromOtherThread();

private:
    // One wait and one receive into size bytes at target; see ReceiveChunk.
    std::size_t ReceiveInto(char* target, std::size_t size, WhenPeerGone whenGone, int timeoutMs);
    void SendAll(const char* data, std::size_t count, bool more);
    // The first count bytes of the write buffer; more: further bytes follow soon, so the
    // system may hold these back to fill a segment.
    void SendBuffered(std::size_t count, bool more);
    // The write buffer as it is, before bytes that bypass it.
    void SendBufferedAhead();
    void RaiseSendError(int code);
    [[noreturn]] void RaiseReceiveError(int code);

    // The wait for input allowed by timeoutMs and the read deadline (NoTimeLimit: none); 0
    // when the deadline has passed.
    int WaitLimit(int timeoutMs) const;

    std::unique_ptr<TlsSession> tls_;
    SendProgress progress_;
    ByteQueue outputBuffer_;
    bool hasReadDeadline_ = false;
    std::chrono::steady_clock::time_point readDeadline_;
    int flushThreshold_ = -1;
    int bufferDepth_ = 0;
    std::mutex socketLock_;  // between Disconnect and DisconnectFromOtherThread
};

// Holds a connection's writes in its buffer for one scope, so that what the scope writes
// leaves in as few sends as possible. Finish sends them and throws when that fails. A scope
// left by an exception still sends what it holds; a failure of that send is dropped, since
// the exception already on its way ends the connection anyway.
class BufferedWriteScope {
public:
    explicit BufferedWriteScope(Connection& connection, int threshold = -1) : connection_(connection) {
        connection_.BeginBufferedWrite(threshold);
    }
    BufferedWriteScope(const BufferedWriteScope&) = delete;
    BufferedWriteScope& operator=(const BufferedWriteScope&) = delete;
    ~BufferedWriteScope() {
        if (!finished_) {
            try {
                connection_.EndBufferedWrite();
            } catch (...) {
            }
        }
    }

    void Finish() {
        finished_ = true;
        connection_.EndBufferedWrite();
    }

private:
    Connection& connection_;
    bool finished_ = false;
};

}  // namespace tolvex::http
