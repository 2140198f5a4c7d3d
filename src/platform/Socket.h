#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace tolvex::platform {

// Thin TCP socket calls (IPv4 and IPv6) on plain descriptors. Every call that can fail
// returns 0 on success or the Winsock-numbered error code (platform/SocketError.h); nothing
// throws here. Addresses are text: an IPv4 address in dotted form (also one that reaches an
// IPv6 socket), an IPv6 address in its usual text form.

constexpr int InvalidSocketId = -1;

// The four bytes of an IPv4 address as inet_ntop writes them ("192.168.1.10"), without its
// formatted printing: every connection needs it.
std::string DottedIPv4Text(const unsigned char* bytes);

// A stream socket, close-on-exec; ipv6: an IPv6 socket, else an IPv4 one.
int SocketCreate(int& socketId, bool ipv6 = false);
// An IPv6 socket that takes IPv4 connections on the same port as well.
int SocketSetDualStack(int socketId);
int SocketSetReuseAddress(int socketId);
// ip empty: every local address of the socket's family. A port outside 0..65535 gives 10022.
int SocketBind(int socketId, const std::string& ip, int port);
int SocketListen(int socketId, int backlog);
int SocketSetNonBlocking(int socketId);
// Connections are handed to accept only once their first bytes have arrived (or after about
// seconds without any).
int SocketSetDeferAccept(int socketId, int seconds);
// A blocking send (or sendfile) that moves no byte for timeoutMs fails with 10035 instead of
// waiting for ever on a client that reads nothing.
int SocketSetSendTimeout(int socketId, int timeoutMs);
// A second descriptor of the same socket (close-on-exec), or -(error code).
int SocketDuplicate(int socketId);
int SocketLocalAddress(int socketId, std::string& ip, int& port);
// One accept; the new socket blocks. 10035 when a non-blocking socket has none waiting or a
// blocking one's receive time-out passed.
int SocketAccept(int listenId, int& socketId, std::string& peerIp, int& peerPort);

// Waits until the socket is readable (or its peer has gone), at most timeoutMs (-2 or any
// negative value: no limit). 1 readable, 0 timed out, negative: -(error code).
int SocketWaitReadable(int socketId, int timeoutMs);

// Bytes received (0: the peer closed its side), or -(error code). With dontWait an empty
// receive queue gives -10035 at once.
ssize_t SocketReceive(int socketId, void* buffer, std::size_t size, bool dontWait = false);
// Bytes sent (never blocks on SIGPIPE), or -(error code). With more, the kernel may hold the
// bytes back for what follows (the file after a header).
ssize_t SocketSend(int socketId, const void* data, std::size_t size, bool more = false);
// Sends count bytes of fileFd from offset (advanced), or -(error code).
ssize_t SocketSendFile(int socketId, int fileFd, std::int64_t& offset, std::size_t count);

// Both directions: wakes a thread blocked on the socket without closing the descriptor.
void SocketShutdownBoth(int socketId);
// The sending direction: the other end gets every byte sent so far, then the end.
void SocketShutdownSending(int socketId);
void SocketClose(int socketId);

}  // namespace tolvex::platform
