/*
 * Translates POSIX errno values into the Winsock-numbered socket codes declared beside it, and
 * turns such a code into readable text. SocketErrorCode is applied first to a raised errno. Its
 * result feeds SocketErrorDescription, and SocketErrorMessage joins the number and the description
 * into one message. Several errnos share one code, so the translation cannot be undone: EACCES and
 * EPERM both give 10013, and EPIPE and ESHUTDOWN both give 10058. Nothing is kept between calls;
 * each function is a plain switch.
 */
#include "platform/SocketError.h"

#include <cerrno>

namespace tolvex::platform {

// Each case label must be a distinct value, so only one of two errno names that a platform defines
// to the same number can appear. Where EAGAIN equals EWOULDBLOCK, as on Linux, EAGAIN also yields
// kSocketWouldBlock; otherwise it passes through unchanged.
int SocketErrorCode(int posixErrno) {
    switch (posixErrno) {
        case EINTR: return kSocketInterrupted;
        case EBADF: return kSocketBadDescriptor;
        case EACCES: return kSocketAccessDenied;
        // EPERM is folded into the access-denied code, so a caller cannot tell it from EACCES
        // afterwards.
        case EPERM: return kSocketAccessDenied;
        case EFAULT: return kSocketBadAddress;
        case EINVAL: return kSocketInvalidArgument;
        case EMFILE: return kSocketTooManyOpenFiles;
        case ENFILE: return kSocketTooManyOpenFiles;
        case EWOULDBLOCK: return kSocketWouldBlock;
        case EINPROGRESS: return kSocketInProgress;
        case EALREADY: return kSocketAlreadyInProgress;
        case ENOTSOCK: return kSocketNotASocket;
        case EDESTADDRREQ: return kSocketDestinationRequired;
        case EMSGSIZE: return kSocketMessageTooLong;
        case EPROTOTYPE: return kSocketWrongProtocolType;
        case ENOPROTOOPT: return kSocketBadProtocolOption;
        case EPROTONOSUPPORT: return kSocketProtocolNotSupported;
        case ESOCKTNOSUPPORT: return kSocketSocketTypeNotSupported;
        case EOPNOTSUPP: return kSocketOperationNotSupported;
        case EPFNOSUPPORT: return kSocketProtocolFamilyNotSupported;
        case EAFNOSUPPORT: return kSocketAddressFamilyNotSupported;
        case EADDRINUSE: return kSocketAddressInUse;
        case EADDRNOTAVAIL: return kSocketAddressNotAvailable;
        case ENETDOWN: return kSocketNetworkDown;
        case ENETUNREACH: return kSocketNetworkUnreachable;
        case ENETRESET: return kSocketNetworkReset;
        case ECONNABORTED: return kSocketConnectionAborted;
        case ECONNRESET: return kSocketConnectionReset;
        case ENOBUFS: return kSocketNoBufferSpace;
        // Memory exhaustion is reported as lack of buffer space: ENOMEM and ENOBUFS become the
        // same 10055.
        case ENOMEM: return kSocketNoBufferSpace;
        case EISCONN: return kSocketAlreadyConnected;
        case ENOTCONN: return kSocketNotConnected;
        case EPIPE: return kSocketShutDown;
        case ESHUTDOWN: return kSocketShutDown;
        case ETOOMANYREFS: return kSocketTooManyReferences;
        case ETIMEDOUT: return kSocketTimedOut;
        case ECONNREFUSED: return kSocketConnectionRefused;
        case ELOOP: return kSocketTooManyLinks;
        case ENAMETOOLONG: return kSocketNameTooLong;
        case EHOSTDOWN: return kSocketHostDown;
        case EHOSTUNREACH: return kSocketHostUnreachable;
        case ENOTEMPTY: return kSocketNotEmpty;
        // An errno without a case comes back as the same number, so a caller may get a plain errno
        // among the Winsock codes. SocketErrorDescription then finds no text for it unless it
        // happens to equal one of them.
        default: return posixErrno;
    }
}

// Takes a Winsock code, not an errno, so pass it the result of SocketErrorCode. The texts are
// string literals, so the pointer stays valid for the whole run and must not be freed.
const char* SocketErrorDescription(int code) {
    switch (code) {
        case kSocketInterrupted: return "Interrupted system call.";
        case kSocketBadDescriptor: return "Bad file number.";
        case kSocketAccessDenied: return "Access denied.";
        case kSocketBadAddress: return "Bad address.";
        case kSocketInvalidArgument: return "Invalid argument.";
        case kSocketTooManyOpenFiles: return "Too many open files.";
        case kSocketWouldBlock: return "Operation would block. ";
        case kSocketInProgress: return "Operation now in progress.";
        case kSocketAlreadyInProgress: return "Operation already in progress.";
        case kSocketNotASocket: return "Socket operation on non-socket.";
        case kSocketDestinationRequired: return "Destination address required.";
        case kSocketMessageTooLong: return "Message too long.";
        case kSocketWrongProtocolType: return "Protocol wrong type for socket.";
        case kSocketBadProtocolOption: return "Bad protocol option.";
        case kSocketProtocolNotSupported: return "Protocol not supported.";
        case kSocketSocketTypeNotSupported: return "Socket type not supported.";
        case kSocketOperationNotSupported: return "Operation not supported on socket.";
        case kSocketProtocolFamilyNotSupported: return "Protocol family not supported.";
        case kSocketAddressFamilyNotSupported: return "Address family not supported by protocol family.";
        case kSocketAddressInUse: return "Address already in use.";
        case kSocketAddressNotAvailable: return "Cannot assign requested address.";
        case kSocketNetworkDown: return "Network is down.";
        case kSocketNetworkUnreachable: return "Network is unreachable.";
        case kSocketNetworkReset: return "Net dropped connection or reset.";
        case kSocketConnectionAborted: return "Software caused connection abort.";
        case kSocketConnectionReset: return "Connection reset by peer.";
        case kSocketNoBufferSpace: return "No buffer space available.";
        case kSocketAlreadyConnected: return "Socket is already connected.";
        case kSocketNotConnected: return "Socket is not connected.";
        case kSocketShutDown: return "Cannot send or receive after socket is closed.";
        case kSocketTooManyReferences: return "Too many references, cannot splice.";
        case kSocketTimedOut: return "Connection timed out.";
        case kSocketConnectionRefused: return "Connection refused.";
        case kSocketTooManyLinks: return "Too many levels of symbolic links.";
        case kSocketNameTooLong: return "File name too long.";
        case kSocketHostDown: return "Host is down.";
        case kSocketHostUnreachable: return "No route to host.";
        case kSocketNotEmpty: return "Directory not empty";
        default: return "";
    }
}

// For example, 10048 gives "Socket Error # 10048", then CR LF, then "Address already in use.". A
// code with no description still gets the CR LF, with nothing after it.
std::string SocketErrorMessage(int code) {
    return "Socket Error # " + std::to_string(code) + "\r\n" + SocketErrorDescription(code);
}

}  // namespace tolvex::platform
