#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/SocketError.h"

namespace tolvex {

// Every failure of the engine. The message is the fixed English text shown to nobody but the
// 500 page and the tests.
class EIdException : public std::exception {
public:
    explicit EIdException(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// Failures that end a connection quietly.
class EIdSilentException : public EIdException {
    using EIdException::EIdException;
};

class EIdConnClosedGracefully : public EIdSilentException {
public:
    EIdConnClosedGracefully() : EIdSilentException("Connection Closed Gracefully.") {}
};

// A request that broke a limit (too long a header block or body, or a client silent for too
// long while its request is read): the connection is closed without a response.
class EIdRequestLimitExceeded : public EIdSilentException {
public:
    explicit EIdRequestLimitExceeded(std::string message) : EIdSilentException(std::move(message)) {}
};

// A connection that this side has already closed.
class EIdClosedSocket : public EIdException {
public:
    EIdClosedSocket() : EIdException("Disconnected.") {}
};

class EIdTCPConnectionError : public EIdException {
    using EIdException::EIdException;
};

class EIdNotEnoughDataInBuffer : public EIdTCPConnectionError {
public:
    EIdNotEnoughDataInBuffer() : EIdTCPConnectionError("Not enough data in buffer.") {}
};

class EIdNoDataToRead : public EIdTCPConnectionError {
public:
    EIdNoDataToRead() : EIdTCPConnectionError("No data to read.") {}
};

// A failed socket call; LastError is the Winsock-numbered code.
class EIdSocketError : public EIdException {
public:
    explicit EIdSocketError(int code) : EIdException(SocketErrorMessage(code)), LastError(code) {}
    int LastError;
};

class EIdInvalidSocket : public EIdException {
public:
    EIdInvalidSocket() : EIdException("Cannot allocate socket.") {}
};

class EIdCouldNotBindSocket : public EIdException {
public:
    EIdCouldNotBindSocket() : EIdException("Could not bind socket. Address and port are already in use.") {}
};

class EIdHTTPServerError : public EIdException {
    using EIdException::EIdException;
};

class EIdHTTPErrorParsingCommand : public EIdHTTPServerError {
public:
    EIdHTTPErrorParsingCommand() : EIdHTTPServerError("Error in parsing command.") {}
};

class EIdHTTPUnsupportedAuthorisationScheme : public EIdHTTPServerError {
public:
    EIdHTTPUnsupportedAuthorisationScheme() : EIdHTTPServerError("Unsupported authorization scheme.") {}
};

class EIdHTTPHeaderAlreadyWritten : public EIdHTTPServerError {
public:
    EIdHTTPHeaderAlreadyWritten() : EIdHTTPServerError("Header has already been written.") {}
};

class EIdHTTPCannotSwitchSessionStateWhenActive : public EIdHTTPServerError {
public:
    EIdHTTPCannotSwitchSessionStateWhenActive()
        : EIdHTTPServerError("Cannot change session state when the server is active.") {}
};

// Bad Base64 in the credentials.
class EIdTableNotFound : public EIdException {
public:
    EIdTableNotFound() : EIdException("Coding table entry not found.") {}
};

}  // namespace tolvex
