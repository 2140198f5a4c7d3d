/*
 * Drives one client connection: it reads request lines and bodies through InputBuffer, writes
 * responses either straight to the socket or gathered in outputBuffer_, and closes with or without
 * draining the client's remaining input. Receives and sends go through tls_ once StartTls has made
 * a session, and otherwise through the platform socket calls. BeginBufferedWrite and
 * EndBufferedWrite nest through bufferDepth_; only the outermost pair clears and flushes the
 * buffer, and large bodies and file ranges skip the buffer after sending what it holds. PeerClosed
 * and Socket.SocketOpen together record the end of the connection, and CheckDisconnect turns that
 * state into ConnectionClosedGracefully as each caller asks. socketLock_ serialises closing and
 * shutdown across threads.
 */
#include "http/Connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "http/Error.h"
#include "http/TlsContext.h"
#include "http/TlsSession.h"

namespace tolvex::http {

namespace {

// Bodies up to this size travel in the same send as their header when a write buffer is open;
// a larger one is not worth copying into the buffer.
constexpr std::int64_t SmallBodyLimit = 64 * 1024;

}  // namespace

Connection::Connection() = default;

Connection::~Connection() { Disconnect(); }

// Also closes the socket when the peer is already known to be gone, so a false result always means
// the socket is closed.
bool Connection::IsConnected() {
    CheckDisconnect(WhenPeerGone::Continue);
    return Socket.SocketOpen;
}

// When the connection is over, this closes it if it is still open, then throws only as whenGone
// asks: Raise always, RaiseUnlessBuffered only when no received bytes are left to parse, and
// Continue never.
void Connection::CheckDisconnect(WhenPeerGone whenGone) {
    if (PeerClosed || !Socket.SocketOpen) {
        if (Socket.SocketOpen) {
            Disconnect();
        }
        if (whenGone == WhenPeerGone::Raise || (whenGone == WhenPeerGone::RaiseUnlessBuffered && InputBuffer.Empty())) {
            throw ConnectionClosedGracefully();
        }
    }
}

// A shut-down socket is closed first, so later calls see it closed; every code is then thrown as
// SocketError.
void Connection::RaiseReceiveError(int code) {
    if (code == platform::kSocketShutDown) {
        Disconnect();
    }
    throw SocketError(code);
}

// Receives up to RecvBufferSize bytes straight into the back of the queue and commits only what
// arrived. A result of zero means no bytes came in time or the connection is no longer open.
std::size_t Connection::ReceiveChunk(WhenPeerGone whenGone, int timeoutMs) {
    const auto size = static_cast<std::size_t>(RecvBufferSize);
    std::size_t n = ReceiveInto(InputBuffer.Reserve(size), size, whenGone, timeoutMs);
    InputBuffer.Commit(n);
    return n;
}

std::size_t Connection::ReceiveInto(char* target, std::size_t size, WhenPeerGone whenGone, int timeoutMs) {
    CheckDisconnect(whenGone);
    if (!IsConnected()) {
        return 0;
    }
    int waitMs = WaitLimit(timeoutMs);
    if (waitMs == 0 && timeoutMs != 0) {
        return 0;  // past the read deadline: a time-out, whatever is waiting
    }
    ssize_t n;
    if (tls_) {
        n = tls_->Receive(target, size, waitMs);
        // A would-block from the TLS session is reported as zero bytes, as a time-out is.
        if (n == -platform::kSocketWouldBlock) {
            return 0;
        }
    } else {
        // With deferred accept the request is usually there already: try once without a wait.
        n = platform::SocketReceive(Socket.SocketId, target, size, true);
        if (n == -platform::kSocketWouldBlock) {
            int ready = platform::SocketWaitReadable(Socket.SocketId, waitMs);
            // A negative readiness result carries a negated error code.
            if (ready < 0) {
                RaiseReceiveError(-ready);
            }
            // The socket may have been closed while waiting, so it is checked again before
            // receiving.
            if (ready == 0 || !Socket.SocketOpen) {
                return 0;
            }
            n = platform::SocketReceive(Socket.SocketId, target, size, true);
            if (n == -platform::kSocketWouldBlock) {
                return 0;
            }
        }
    }
    if (n < 0) {
        int code = static_cast<int>(-n);
        // A shut-down connection throws only when InputBuffer is empty. Otherwise the buffered
        // bytes can still be parsed, and zero is returned.
        if (code == platform::kSocketShutDown) {
            Disconnect();
            if (InputBuffer.Empty()) {
                throw SocketError(code);
            }
            return 0;
        }
        throw SocketError(code);
    }
    // A zero-byte receive is the peer's orderly close; CheckDisconnect then closes the socket and
    // throws as whenGone asks.
    PeerClosed = (n == 0);
    CheckDisconnect(whenGone);
    return static_cast<std::size_t>(n);
}

// Returns the line without its terminator. An empty terminator means LF, with one CR before it
// dropped too. An empty string with LastReadTimedOut set means no line arrived in time, which
// callers must tell apart from a real empty line.
std::string Connection::ReadLine(std::string_view terminator, int timeoutMs, std::size_t maxLength) {
    bool defaultTerminator = terminator.empty();
    if (defaultTerminator) {
        terminator = "\n";
    }
    LastReadTimedOut = false;
    std::size_t searched = 0;  // bytes already known to hold no terminator
    for (;;) {
        std::string_view input = InputBuffer.View();
        // Each pass searches only the new bytes plus terminator.size() - 1 old ones, since a
        // terminator may straddle the old end. With "\r\n" and 100 bytes already searched, the
        // next search starts at 99.
        std::size_t from = searched >= terminator.size() ? searched - terminator.size() + 1 : 0;
        std::size_t found = input.find(terminator, from);
        if (found != std::string_view::npos) {
            // The limit counts the terminator too. With maxLength 8, "GET /a\r\n" (8 bytes) passes
            // and a 9-byte line throws.
            if (maxLength != NoLengthLimit && found + terminator.size() > maxLength) {
                throw RequestLimitExceeded("Request too large.");
            }
            std::size_t length = found;
            if (defaultTerminator && length > 0 && input[length - 1] == '\r') {
                --length;
            }
            std::string line(input.data(), length);
            InputBuffer.DropFront(found + terminator.size());
            return line;
        }
        searched = input.size();
        // Without a terminator, holding maxLength bytes already makes the line too long, so the
        // read stops before buffering more.
        if (maxLength != NoLengthLimit && searched >= maxLength) {
            throw RequestLimitExceeded("Request too large.");
        }
        // A peer that is already gone ends the read with ConnectionClosedGracefully, even when
        // unterminated bytes are buffered.
        CheckDisconnect(WhenPeerGone::Raise);
        if (ReceiveChunk(WhenPeerGone::RaiseUnlessBuffered, timeoutMs) == 0) {
            LastReadTimedOut = true;
            return {};
        }
    }
}

// Appends to body, first what InputBuffer holds and then bytes received straight into body's own
// storage. A missing length reads until the peer closes, with maxSize still enforced on the
// running total.
void Connection::ReadBodyInto(std::string& body, std::optional<std::int64_t> length, int timeoutMs,
                              std::int64_t maxSize) {
    const bool untilClose = !length.has_value();
    if (!untilClose && *length > maxSize) {
        throw RequestLimitExceeded("Request too large.");
    }
    std::int64_t wanted = untilClose ? std::numeric_limits<std::int64_t>::max() : *length;
    if (!untilClose && *length > 0) {
        body.reserve(body.size() + static_cast<std::size_t>(*length));
    }
    std::int64_t taken = 0;
    auto checkSize = [&] {
        if (taken > maxSize) {
            throw RequestLimitExceeded("Request too large.");
        }
    };
    // Bytes buffered after the header come first, but for a counted body only up to its length, so
    // a pipelined next request stays in InputBuffer.
    std::size_t fromBuffer =
        static_cast<std::size_t>(std::min<std::int64_t>(wanted, static_cast<std::int64_t>(InputBuffer.Size())));
    if (fromBuffer > 0) {
        body.append(InputBuffer.Data(), fromBuffer);
        InputBuffer.DropFront(fromBuffer);
        wanted -= static_cast<std::int64_t>(fromBuffer);
        taken += static_cast<std::int64_t>(fromBuffer);
        checkSize();
    }
    while (wanted > 0 && IsConnected()) {
        std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(wanted, RecvBufferSize));
        std::size_t before = body.size();
        // body is grown first so the receive writes straight into it, then it is cut back to what
        // arrived.
        body.resize(before + chunk);
        // A body read until the close ends with the close; a counted one cut short by it is
        // an error.
        std::size_t n = ReceiveInto(body.data() + before, chunk,
                                    untilClose ? WhenPeerGone::Continue : WhenPeerGone::RaiseUnlessBuffered, timeoutMs);
        body.resize(before + n);
        // Zero bytes while the socket is open and the peer has not closed can only be a time-out.
        if (n == 0 && Socket.SocketOpen && !PeerClosed) {
            throw RequestLimitExceeded("Read timed out.");
        }
        wanted -= static_cast<std::int64_t>(n);
        taken += static_cast<std::int64_t>(n);
        checkSize();
    }
    // A counted body whose connection closed early is reported as a graceful close rather than
    // returned short.
    if (!untilClose && wanted > 0) {
        throw ConnectionClosedGracefully();
    }
}

void Connection::RaiseSendError(int code) {
    if (code == platform::kSocketShutDown) {
        Disconnect();
    }
    throw SocketError(code);
}

// On a plain socket, this loops until every byte is sent and passes more to each send, telling
// SocketSend that further bytes follow.
void Connection::SendAll(const char* data, std::size_t count, bool more) {
    if (tls_) {
        // A single Send call on the session covers the whole count here; a negative result is a
        // negated error code.
        if (ssize_t n = tls_->Send(data, count); n < 0) {
            RaiseSendError(static_cast<int>(-n));
        }
        return;
    }
    while (count > 0) {
        ssize_t n = platform::SocketSend(Socket.SocketId, data, count, more);
        // a send cut short by the socket's limit goes on while the client takes bytes
        if (n == -platform::kSocketWouldBlock && progress_.Moving(false)) {
            continue;
        }
        if (n < 0) {
            RaiseSendError(static_cast<int>(-n));
        }
        PeerClosed = (n == 0);
        CheckDisconnect(WhenPeerGone::RaiseUnlessBuffered);
        // A partial send continues only while progress_.Moving agrees; otherwise it is raised as a
        // would-block SocketError.
        if (static_cast<std::size_t>(n) < count && !progress_.Moving(true)) {
            RaiseSendError(platform::kSocketWouldBlock);
        }
        data += n;
        count -= static_cast<std::size_t>(n);
    }
}

void Connection::WriteBytes(const void* data, std::size_t count) {
    if (count == 0 || data == nullptr) {
        return;
    }
    CheckDisconnect(WhenPeerGone::Raise);
    // Inside a buffered write the bytes are only queued. Once the queue reaches a positive
    // flushThreshold_, exactly that many bytes go out with more unset, and the rest stays queued.
    if (bufferDepth_ > 0) {
        outputBuffer_.Append(data, count);
        if (flushThreshold_ > 0 && outputBuffer_.Size() >= static_cast<std::size_t>(flushThreshold_)) {
            SendBuffered(static_cast<std::size_t>(flushThreshold_), false);
        }
        return;
    }
    SendAll(static_cast<const char*>(data), count, false);
}

void Connection::WriteText(std::string_view text) { WriteBytes(text.data(), text.size()); }

void Connection::WriteLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 2);
    line.append(text).append("\r\n");
    WriteText(line);
}

// A body over 64 KiB is not copied into the buffer. The queued header goes first with more set,
// and then the body goes straight from its own storage.
void Connection::WriteBody(std::string_view body) {
    if (bufferDepth_ > 0 && static_cast<std::int64_t>(body.size()) > SmallBodyLimit) {
        CheckDisconnect(WhenPeerGone::Raise);
        SendBufferedAhead();
        SendAll(body.data(), body.size(), false);
        return;
    }
    WriteText(body);
}

void Connection::WriteFileRange(int fileFd, std::int64_t offset, std::int64_t count) {
    if (count <= 0) {
        return;
    }
    CheckDisconnect(WhenPeerGone::Raise);
    if (bufferDepth_ > 0 && count <= SmallBodyLimit) {
        // A small range is read with pread into the buffer's reserved space, so it can leave in
        // the same send as the header. pread leaves the descriptor's file offset untouched.
        char* target = outputBuffer_.Reserve(static_cast<std::size_t>(count));
        std::int64_t done = 0;
        while (done < count) {
            ssize_t n = ::pread(fileFd, target + done, static_cast<std::size_t>(count - done), offset + done);
            // A read of zero bytes and an error both mean the range can no longer be read in full.
            if (n <= 0) {
                throw NoDataToRead();
            }
            done += n;
        }
        outputBuffer_.Commit(static_cast<std::size_t>(count));
        return;
    }
    SendBufferedAhead();
    if (tls_) {
        // Over TLS the session sends the range. A negative result is a negated error code, and a
        // positive one means the file ran short.
        int result = tls_->SendFile(fileFd, offset, count);
        if (result < 0) {
            RaiseSendError(-result);
        }
        if (result > 0) {
            throw NoDataToRead();
        }
        return;
    }
    // In steps, so that between them the client's progress is looked at: the kernel may keep
    // taking bytes into a growing buffer while the client takes none.
    const std::int64_t step = SendStallMs > 0 ? std::int64_t{1} << 20 : std::int64_t{1} << 30;
    while (count > 0) {
        std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, step));
        ssize_t n = platform::SocketSendFile(Socket.SocketId, fileFd, offset, chunk);
        if (n == -platform::kSocketWouldBlock && progress_.Moving(false)) {
            continue;
        }
        if (n < 0) {
            RaiseSendError(static_cast<int>(-n));
        }
        if (n == 0) {
            throw NoDataToRead();  // the file shrank while it was sent
        }
        if (!progress_.Moving(true)) {
            RaiseSendError(platform::kSocketWouldBlock);
        }
        count -= n;
    }
}

// Only the outermost call clears the buffer, sets the threshold and starts stall tracking; nested
// calls just raise the depth.
void Connection::BeginBufferedWrite(int threshold) {
    if (bufferDepth_++ == 0) {
        outputBuffer_.Clear();
        flushThreshold_ = threshold;
        progress_.Start(Socket.SocketId, SendStallMs);
    }
}

void Connection::SendBuffered(std::size_t count, bool more) {
    if (outputBuffer_.Empty()) {
        return;
    }
    std::size_t n = std::min(count, outputBuffer_.Size());
    SendAll(outputBuffer_.Data(), n, more);
    outputBuffer_.DropFront(n);
}

void Connection::SendBufferedAhead() {
    if (!outputBuffer_.Empty()) {
        // The header rides in front of the body's first bytes.
        SendAll(outputBuffer_.Data(), outputBuffer_.Size(), true);
        outputBuffer_.Clear();
    }
}

// A call at depth zero does nothing, and nested ends only lower the depth. The outermost end sends
// everything still queued.
void Connection::EndBufferedWrite() {
    if (bufferDepth_ == 0) {
        return;
    }
    if (bufferDepth_ > 1) {
        --bufferDepth_;
        return;
    }
    // The buffer is gone afterwards even when the send fails.
    struct Close {
        Connection& c;
        ~Close() {
            c.bufferDepth_ = 0;
            c.outputBuffer_.Clear();
        }
    } close{*this};
    // When the connection ends right after this response, the last bytes may wait for the
    // close: they leave together with its end, in one segment instead of two, and the client
    // reads the response and its end in one go. On a kept connection they would wait for
    // nothing.
    SendBuffered(outputBuffer_.Size(), ClosesAfterResponse);
}

void Connection::SetReadDeadline(std::chrono::steady_clock::time_point deadline) {
    readDeadline_ = deadline;
    hasReadDeadline_ = true;
}

// Returns timeoutMs unchanged without a deadline, 0 once the deadline has passed, and otherwise
// the smaller of timeoutMs and the time left; a negative timeoutMs yields the time left. With 250
// ms left and timeoutMs 1000, the result is 251.
int Connection::WaitLimit(int timeoutMs) const {
    if (!hasReadDeadline_) {
        return timeoutMs;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(readDeadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return 0;
    }
    // Rounded up, so that a wait never ends just before the deadline and finds it not passed.
    auto leftMs = static_cast<int>(std::min<std::int64_t>(left.count() + 1, 1 << 30));
    return timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
}

// Ends the connection after a response. When the client may still be sending, the sending side is
// shut down and incoming bytes are read and thrown away until the client closes, quietMs passes
// with nothing arriving, or totalMs runs out.
void Connection::CloseLingering(InputAfterResponse input, int quietMs, int totalMs) {
    if (!Socket.SocketOpen) {
        return;
    }
    // Unread request bytes, whether in InputBuffer or held by the TLS session, force the lingering
    // path even when the caller passed None.
    if (!InputBuffer.Empty() || (tls_ && tls_->HasBufferedInput())) {
        input = InputAfterResponse::Pending;
    }
    InputBuffer.Clear();
    if (tls_) {
        // The TLS stream ends first, so the client can tell the end from a cut.
        tls_->SendCloseNotify(quietMs);
    }
    if (input == InputAfterResponse::None) {
        Disconnect();
        return;
    }
    char scratch[16384];
    {
        // The lock keeps this check and the shutdown from interleaving with Disconnect and
        // DisconnectFromOtherThread, which take it too.
        std::lock_guard<std::mutex> guard(socketLock_);
        if (!Socket.SocketOpen) {
            return;
        }
        platform::SocketShutdownSending(Socket.SocketId);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs);
    for (;;) {
        ssize_t n = platform::SocketReceive(Socket.SocketId, scratch, sizeof scratch, true);
        if (n == 0 || (n < 0 && n != -platform::kSocketWouldBlock)) {
            break;  // the client closed, or the connection is gone anyway
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        // Bytes that arrived are discarded and the receive is tried again at once; only an empty
        // socket leads to a wait.
        if (n > 0) {
            continue;
        }
        // Each wait lasts at most quietMs, so a client that stops sending for that long ends the
        // linger before totalMs runs out.
        int waitMs = static_cast<int>(std::min<std::int64_t>(left.count(), quietMs));
        if (platform::SocketWaitReadable(Socket.SocketId, waitMs) <= 0) {
            break;
        }
    }
    Disconnect();
}

// Drops the TLS session before closing its socket, clears IP and Port, and marks the peer closed,
// so CheckDisconnect treats the connection as over.
void Connection::Disconnect() {
    std::lock_guard<std::mutex> guard(socketLock_);
    if (Socket.SocketOpen) {
        tls_.reset();
        Socket.CloseSocket(true);
        PeerClosed = true;
    }
}

// Peeks at the first byte without consuming it, so a plain request stays on the socket for the
// plain reader. Only a handshake byte hands the connection to a TlsSession built from OfferedTls.
Connection::TlsStart Connection::StartTls(std::chrono::steady_clock::time_point deadline, int waitLimitMs) {
    if (!OfferedTls || !Socket.SocketOpen) {
        return TlsStart::Failed;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The wait is the time left to the deadline, rounded up and kept within 0 to 2^30 ms, then
    // capped by waitLimitMs when that is not negative.
    int waitMs = static_cast<int>(std::clamp<std::int64_t>(left.count() + 1, 0, 1 << 30));
    if (waitLimitMs >= 0) {
        waitMs = std::min(waitMs, waitLimitMs);
    }
    // A handshake begins with a record of type 22; a plain request with a method's letter.
    constexpr unsigned char HandshakeRecord = 0x16;
    unsigned char first = 0;
    ssize_t n = ::recv(Socket.SocketId, &first, 1, MSG_PEEK | MSG_DONTWAIT);
    // If the immediate peek finds nothing, it waits once for readability and peeks again. No byte,
    // or a closed peer, fails the start.
    if (n < 0 && platform::SocketWaitReadable(Socket.SocketId, waitMs) > 0) {
        n = ::recv(Socket.SocketId, &first, 1, MSG_PEEK | MSG_DONTWAIT);
    }
    if (n <= 0) {
        return TlsStart::Failed;
    }
    if (first != HandshakeRecord) {
        return TlsStart::PlainHttp;
    }
    auto session = std::make_unique<TlsSession>(std::move(OfferedTls), Socket.SocketId);
    // A failed handshake returns Failed without installing the session, so tls_ stays empty.
    if (!session->Accept(deadline, waitLimitMs)) {
        return TlsStart::Failed;
    }
    // Gives the session progress_, the same tracker that BeginBufferedWrite starts for the plain
    // path.
    session->WatchProgress(&progress_);
    tls_ = std::move(session);
    return TlsStart::Secured;
}

void Connection::EndTlsStream() {
    // The TLS close notice is sent only while the socket is open and the peer has not closed,
    // waiting up to a second.
    if (tls_ && Socket.SocketOpen && !PeerClosed) {
        constexpr int kCloseNotifyWaitMs = 1000;
        tls_->SendCloseNotify(kCloseNotifyWaitMs);
    }
}

// Shuts the socket down without closing it or touching the session. This ends a pending receive or
// send in the owning thread, and the descriptor is closed only by that thread's Disconnect.
void Connection::DisconnectFromOtherThread() {
    std::lock_guard<std::mutex> guard(socketLock_);
    if (Socket.SocketOpen) {
        platform::SocketShutdownBoth(Socket.SocketId);
    }
}

}  // namespace tolvex::http
