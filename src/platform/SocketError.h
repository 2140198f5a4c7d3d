#pragma once

#include <string>

namespace tolvex::platform {

// Socket failures are reported with the Winsock numbering (10048 for an address in use, ...)
// so that every message text stays the same on every platform.

// The codes the engine tells apart.
inline constexpr int kSocketInterrupted = 10004;
inline constexpr int kSocketBadDescriptor = 10009;
inline constexpr int kSocketAccessDenied = 10013;
inline constexpr int kSocketBadAddress = 10014;
inline constexpr int kSocketInvalidArgument = 10022;
inline constexpr int kSocketTooManyOpenFiles = 10024;
inline constexpr int kSocketWouldBlock = 10035;
inline constexpr int kSocketInProgress = 10036;
inline constexpr int kSocketAlreadyInProgress = 10037;
inline constexpr int kSocketNotASocket = 10038;
inline constexpr int kSocketDestinationRequired = 10039;
inline constexpr int kSocketMessageTooLong = 10040;
inline constexpr int kSocketWrongProtocolType = 10041;
inline constexpr int kSocketBadProtocolOption = 10042;
inline constexpr int kSocketProtocolNotSupported = 10043;
inline constexpr int kSocketSocketTypeNotSupported = 10044;
inline constexpr int kSocketOperationNotSupported = 10045;
inline constexpr int kSocketProtocolFamilyNotSupported = 10046;
inline constexpr int kSocketAddressFamilyNotSupported = 10047;
inline constexpr int kSocketAddressInUse = 10048;
inline constexpr int kSocketAddressNotAvailable = 10049;
inline constexpr int kSocketNetworkDown = 10050;
inline constexpr int kSocketNetworkUnreachable = 10051;
inline constexpr int kSocketNetworkReset = 10052;
inline constexpr int kSocketConnectionAborted = 10053;
inline constexpr int kSocketConnectionReset = 10054;
inline constexpr int kSocketNoBufferSpace = 10055;
inline constexpr int kSocketAlreadyConnected = 10056;
inline constexpr int kSocketNotConnected = 10057;
inline constexpr int kSocketShutDown = 10058;
inline constexpr int kSocketTooManyReferences = 10059;
inline constexpr int kSocketTimedOut = 10060;
inline constexpr int kSocketConnectionRefused = 10061;
inline constexpr int kSocketTooManyLinks = 10062;
inline constexpr int kSocketNameTooLong = 10063;
inline constexpr int kSocketHostDown = 10064;
inline constexpr int kSocketHostUnreachable = 10065;
inline constexpr int kSocketNotEmpty = 10066;

// The Winsock code for a POSIX errno value; an errno without a counterpart is returned as is.
int SocketErrorCode(int posixErrno);

// The description of a Winsock code; the empty text for a code without one.
const char* SocketErrorDescription(int code);

// "Socket Error # <code>" + CR LF + the description.
std::string SocketErrorMessage(int code);

}  // namespace tolvex::platform
