#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

using SSL = struct ssl_st;

namespace tolvex::http {

class TlsContext;
class SendProgress;

// The TLS side of one connection: OpenSSL's session over the connection's socket. The socket
// is made non-blocking, and every wait is a poll bounded by the caller's time (reads, the
// handshake) or by the socket's send limit (writes: a wait that long that ends with the peer
// having taken nothing since the progress watched says so fails the write), so no call ever
// waits for ever. Results are
// those of the platform socket calls: bytes, or -(Winsock-numbered code). Used by its
// connection's thread only.
class TlsSession {
public:
    // context: held by the session, so its certificate and ticket keys stay while the
    // connection lasts, also when the port's certificate is replaced meanwhile.
    TlsSession(std::shared_ptr<const TlsContext> context, int socketId);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // The handshake, every wait at most waitLimitMs (negative: none) and all of it before
    // deadline. False when it failed or took too long (nothing more can be sent then).
    bool Accept(std::chrono::steady_clock::time_point deadline, int waitLimitMs);
    // Decrypted bytes after one wait of at most waitMs (negative: none; 0: no wait); 0 when
    // the peer has closed; -10035 when nothing came in time.
    ssize_t Receive(void* target, std::size_t size, int waitMs);
    // The whole of data, or -(code).
    ssize_t Send(const void* data, std::size_t size);
    // count bytes of fileFd from offset: by kernel TLS straight from the file where the
    // kernel encrypts, else read in large blocks and written. 0 when all went, -(code) on a
    // failure of the socket, 1 when the file ended early (it shrank).
    int SendFile(int fileFd, std::int64_t offset, std::int64_t count);
    // The end of the TLS stream (close_notify), waiting waitMs at most for room to send it.
    void SendCloseNotify(int waitMs);
    // Where a write that waited in vain asks whether the client still takes bytes; none: the
    // first such wait fails the write.
    void WatchProgress(SendProgress* progress) { progress_ = progress; }
    // Input the library holds and nobody has read yet.
    bool HasBufferedInput() const;
    // The kernel encrypts what this connection sends.
    bool KernelSends() const;

private:
    // What a failed call of the library comes to: 1 when it only has to wait (want is then
    // POLLIN or POLLOUT), 0 when the peer has closed, else -(code).
    int Judge(int returned, short& want) const;
    // One wait for events: 1 ready, 0 time up (waitMs, negative: none), -(code).
    int Wait(short events, int waitMs) const;
    // A wait of a write: up to the send limit, its end a failure (-10035).
    int WaitToSend(short events) const;

    std::shared_ptr<const TlsContext> context_;
    SSL* ssl_;
    int socketId_;
    int sendLimitMs_ = -1;               // SO_SNDTIMEO of the socket; -1: none
    std::unique_ptr<char[]> fileBlock_;  // a file's bytes on their way without kernel TLS
    SendProgress* progress_ = nullptr;
};

}  // namespace tolvex::http
