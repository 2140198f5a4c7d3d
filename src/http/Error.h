#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/SocketError.h"

namespace tolvex::http {

// Every failure of the engine. The message is the fixed English text shown to nobody but the
// 500 page and the tests.
class Error : public std::exception {
public:
    explicit Error(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// Failures that end a connection quietly.
class SilentError : public Error {
    using Error::Error;
};

class ConnectionClosedGracefully : public SilentError {
public:
    ConnectionClosedGracefully() : SilentError("Connection Closed Gracefully.") {}
};

// A request that broke a limit (too long a header block or body, or a client silent for too
// long while its request is read): the connection is closed without a response.
class RequestLimitExceeded : public SilentError {
public:
    explicit RequestLimitExceeded(std::string message) : SilentError(std::move(message)) {}
};

// A connection that this side has already closed.
class ClosedSocketError : public Error {
public:
    ClosedSocketError() : Error("Disconnected.") {}
};

class ConnectionError : public Error {
    using Error::Error;
};

class NotEnoughDataInBuffer : public ConnectionError {
public:
    NotEnoughDataInBuffer() : ConnectionError("Not enough data in buffer.") {}
};

class NoDataToRead : public ConnectionError {
public:
    NoDataToRead() : ConnectionError("No data to read.") {}
};

// A failed socket call; LastError is the Winsock-numbered code.
class SocketError : public Error {
public:
    explicit SocketError(int code) : Error(platform::SocketErrorMessage(code)), LastError(code) {}
    int LastError;
};

class InvalidSocketError : public Error {
public:
    InvalidSocketError() : Error("Cannot allocate socket.") {}
};

class CouldNotBindSocket : public Error {
public:
    CouldNotBindSocket() : Error("Could not bind socket. Address and port are already in use.") {}
};

class ServerError : public Error {
    using Error::Error;
};

class CommandParseError : public ServerError {
public:
    CommandParseError() : ServerError("Error in parsing command.") {}
};

class UnsupportedAuthorizationScheme : public ServerError {
public:
    UnsupportedAuthorizationScheme() : ServerError("Unsupported authorization scheme.") {}
};

class HeaderAlreadyWritten : public ServerError {
public:
    HeaderAlreadyWritten() : ServerError("Header has already been written.") {}
};

class SessionStateLocked : public ServerError {
public:
    SessionStateLocked() : ServerError("Cannot change session state when the server is active.") {}
};

// A certificate, its key or the TLS settings of a port cannot be used; the message is a
// Polish sentence for the user.
class TlsSetupError : public Error {
    using Error::Error;
};

// Bad Base64 in the credentials.
class CodingTableEntryNotFound : public Error {
public:
    CodingTableEntryNotFound() : Error("Coding table entry not found.") {}
};

}  // namespace tolvex::http
