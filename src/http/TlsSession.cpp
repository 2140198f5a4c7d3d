/*
 * Wraps one OpenSSL server session around a connection socket, which the constructor switches to
 * non-blocking mode. Every library call runs in a loop: Judge turns a failed call into "wait for
 * readable or writable", "peer closed" or a negated socket error code, and Wait or WaitToSend then
 * polls the socket before the call is tried again. Reads and the handshake are bounded by a
 * deadline taken from the caller's time. Writes are bounded by the socket's inherited SO_SNDTIMEO,
 * which is renewed while the watched SendProgress reports movement. Files go through SSL_sendfile
 * when kernel TLS sends, else through a reused 256 KiB block and Send.
 */
#include "http/TlsSession.h"

#include "http/SendProgress.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "http/TlsContext.h"
#include "platform/SocketError.h"

namespace tolvex::http {

namespace {

// A file's bytes go through the library in blocks of this size when the kernel does not
// encrypt: large enough that reading costs little beside the encryption.
constexpr std::size_t FileBlockSize = 256 * 1024;

// Milliseconds left until deadline, as a poll timeout: 0 once it has passed, and capped at 2^30 so
// it fits an int. For example, a deadline 1.5 ms away truncates to 1 and yields 2.
int Remaining(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Rounded up, so that a wait never ends just before the deadline.
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(left.count() + 1, 1 << 30));
}

}  // namespace

// If fcntl or getsockopt fails, the socket keeps blocking mode or gets no send limit. If SSL_new
// or SSL_set_fd fails, ssl_ is left null, which Accept reports as false; the destructor frees only
// the SSL object.
TlsSession::TlsSession(std::shared_ptr<const TlsContext> context, int socketId)
    : context_(std::move(context)), ssl_(SSL_new(context_->Native())), socketId_(socketId) {
    int flags = ::fcntl(socketId, F_GETFL);
    if (flags >= 0) {
        ::fcntl(socketId, F_SETFL, flags | O_NONBLOCK);
    }
    // The send limit the listening socket handed down, which a blocking send would keep.
    timeval limit{};
    socklen_t length = sizeof limit;
    if (::getsockopt(socketId, SOL_SOCKET, SO_SNDTIMEO, &limit, &length) == 0 &&
        (limit.tv_sec > 0 || limit.tv_usec > 0)) {
        // Example: 5 s and 250000 µs give 5250 ms. A zero limit keeps -1, which makes every send
        // wait unbounded.
        sendLimitMs_ = static_cast<int>(limit.tv_sec * 1000 + limit.tv_usec / 1000);
    }
    if (ssl_ != nullptr && SSL_set_fd(ssl_, socketId) != 1) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    // Empties the thread's error queue, so a failure in SSL_new or SSL_set_fd is not later peeked
    // by Judge as the reason for another call's failure.
    ERR_clear_error();
}

TlsSession::~TlsSession() {
    if (ssl_ != nullptr) {
        SSL_free(ssl_);
    }
}

int TlsSession::Judge(int returned, short& want) const {
    // errno is saved first because the library calls below may overwrite it, and the
    // SSL_ERROR_SYSCALL case is judged by the value left by the failed socket call.
    const int saved = errno;
    const int error = SSL_get_error(ssl_, returned);
    // Peeked before the queue is cleared, so the reason code is still there for the SSL_ERROR_SSL
    // case.
    const unsigned long reason = ERR_peek_error();
    ERR_clear_error();  // the queue is the thread's: the next connection starts clean
    switch (error) {
        case SSL_ERROR_WANT_READ: want = POLLIN; return 1;
        case SSL_ERROR_WANT_WRITE: want = POLLOUT; return 1;
        case SSL_ERROR_ZERO_RETURN: return 0;  // close_notify
        case SSL_ERROR_SYSCALL:
            if (saved == 0 || saved == EAGAIN) {
                return 0;  // the end of the stream without close_notify
            }
            return -platform::SocketErrorCode(saved);
        case SSL_ERROR_SSL:
            if (ERR_GET_REASON(reason) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
                return 0;  // HTTP marks its own ends; a missing close_notify truncates nothing
            }
            return -platform::kSocketConnectionAborted;
        default: return -platform::kSocketConnectionAborted;
    }
}

// After EINTR the poll starts again with the full waitMs; a negative waitMs polls with no time
// limit.
int TlsSession::Wait(short events, int waitMs) const {
    pollfd entry{socketId_, events, 0};
    for (;;) {
        int ready = ::poll(&entry, 1, waitMs < 0 ? -1 : waitMs);
        if (ready >= 0) {
            return ready;
        }
        if (errno != EINTR) {
            return -platform::SocketErrorCode(errno);
        }
    }
}

int TlsSession::WaitToSend(short events) const {
    for (;;) {
        // With no send limit (-1) this wait is unbounded, so 0 comes back only when a limit is
        // set, and each further round waits another full limit.
        const int ready = Wait(events, sendLimitMs_);
        if (ready != 0) {
            return ready;
        }
        // a wait that ran out is the end only when the client took nothing all along
        if (progress_ == nullptr || !progress_->Moving(false)) {
            return -platform::kSocketWouldBlock;
        }
    }
}

// Each round clears the error queue, tries SSL_accept and, when it wants I/O, waits for the lesser
// of the time to deadline and waitLimitMs. For example, 3000 ms left and a 500 ms limit give waits
// of 500 ms until less than 500 remains.
bool TlsSession::Accept(std::chrono::steady_clock::time_point deadline, int waitLimitMs) {
    if (ssl_ == nullptr) {
        return false;
    }
    for (;;) {
        ERR_clear_error();
        int returned = SSL_accept(ssl_);
        if (returned == 1) {
            return true;
        }
        short want = 0;
        if (Judge(returned, want) != 1) {
            return false;
        }
        int waitMs = Remaining(deadline);
        if (waitMs == 0) {
            return false;
        }
        if (waitLimitMs >= 0) {
            waitMs = std::min(waitMs, waitLimitMs);
        }
        if (Wait(want, waitMs) <= 0) {
            return false;
        }
    }
}

// The deadline is fixed once, so all waits within one call share waitMs. With waitMs 0 the first
// want returns the would-block code at once; a negative waitMs waits without limit.
ssize_t TlsSession::Receive(void* target, std::size_t size, int waitMs) {
    const bool limited = waitMs >= 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limited ? waitMs : 0);
    for (;;) {
        ERR_clear_error();
        // SSL_read takes an int length, so a larger request is clipped to INT_MAX and just returns
        // fewer bytes.
        int returned = SSL_read(ssl_, target, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
        if (returned > 0) {
            return returned;
        }
        short want = 0;
        int judged = Judge(returned, want);
        if (judged != 1) {
            return judged;
        }
        // A record may arrive in pieces: the wait is for all of them together.
        int left = limited ? Remaining(deadline) : -1;
        if (left == 0) {
            return -platform::kSocketWouldBlock;
        }
        int ready = Wait(want, left);
        if (ready <= 0) {
            return ready == 0 ? -platform::kSocketWouldBlock : ready;
        }
    }
}

// Loops over partial writes until all size bytes are taken. After a want, the same pointer and
// remaining length are passed again, as a retried SSL_write expects. A peer that closed mid-send
// becomes a connection-reset error, since the rest cannot arrive.
ssize_t TlsSession::Send(const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        ERR_clear_error();
        int returned = SSL_write(ssl_, at, static_cast<int>(std::min<std::size_t>(left, INT_MAX)));
        if (returned > 0) {
            at += returned;
            left -= static_cast<std::size_t>(returned);
            continue;
        }
        short want = 0;
        int judged = Judge(returned, want);
        if (judged != 1) {
            return judged == 0 ? -platform::kSocketConnectionReset : judged;
        }
        int ready = WaitToSend(want);
        if (ready < 0) {
            return ready;
        }
    }
    return static_cast<ssize_t>(size);
}

int TlsSession::SendFile(int fileFd, std::int64_t offset, std::int64_t count) {
    if (KernelSends()) {
        while (count > 0) {
            ERR_clear_error();
            // Each SSL_sendfile call covers at most 2^30 bytes, and offset and count advance by
            // what went out.
            std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, std::int64_t{1} << 30));
            ossl_ssize_t sent = SSL_sendfile(ssl_, fileFd, static_cast<off_t>(offset), chunk, 0);
            if (sent > 0) {
                offset += sent;
                count -= sent;
                continue;
            }
            // Nothing sent and no error means the file gave no more bytes before count was
            // reached, which is reported as 1.
            if (sent == 0) {
                return 1;
            }
            short want = 0;
            int judged = Judge(static_cast<int>(sent), want);
            if (judged != 1) {
                return judged == 0 ? -platform::kSocketConnectionReset : judged;
            }
            int ready = WaitToSend(want);
            if (ready < 0) {
                return ready;
            }
        }
        return 0;
    }
    // The block is allocated on the first non-kernel file send and reused for the rest of the
    // session.
    if (!fileBlock_) {
        fileBlock_ = std::make_unique<char[]>(FileBlockSize);
    }
    while (count > 0) {
        // Example: 600 KiB from offset 0 reads blocks of 256, 256 and 88 KiB, each sent in full
        // before the next pread.
        std::size_t chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, FileBlockSize));
        ssize_t n = ::pread(fileFd, fileBlock_.get(), chunk, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A read error and an end of file before count is reached both give 1.
        if (n <= 0) {
            return 1;
        }
        ssize_t sent = Send(fileBlock_.get(), static_cast<std::size_t>(n));
        if (sent < 0) {
            return static_cast<int>(sent);
        }
        offset += n;
        count -= n;
    }
    return 0;
}

// SSL_shutdown returns 0 once close_notify is sent and 1 once the peer's has also arrived; either
// ends the loop. A negative waitMs counts as 0, so a shutdown that would have to wait gives up at
// once.
void TlsSession::SendCloseNotify(int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    for (;;) {
        ERR_clear_error();
        int returned = SSL_shutdown(ssl_);
        if (returned >= 0) {
            ERR_clear_error();
            return;  // sent; the peer's own close_notify is not waited for
        }
        short want = 0;
        int left = Remaining(deadline);
        if (Judge(returned, want) != 1 || left == 0 || Wait(want, left) <= 0) {
            return;
        }
    }
}

// SSL_has_pending reports record bytes held inside the library, decrypted or not, which a poll on
// the socket would not show.
bool TlsSession::HasBufferedInput() const { return SSL_has_pending(ssl_) == 1; }

// Asks the write BIO whether kernel TLS is active for sending; SendFile chooses its path by this.
bool TlsSession::KernelSends() const { return BIO_get_ktls_send(SSL_get_wbio(ssl_)) == 1; }

}  // namespace tolvex::http
