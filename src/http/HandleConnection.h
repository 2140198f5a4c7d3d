#pragma once

#include "http/ServerSettings.h"

namespace tolvex::http {

class Connection;

// The product token of the Server header when the server names none.
inline constexpr const char* DefaultServerSoftware = "TolvexHTTP/1.1";

// The requests of one connection: read, answer, and either the next request or the close.
// HTTP/1.1 without "Connection: close" and HTTP/1.0 with "Connection: keep-alive" keep the
// connection for up to MaxRequestsPerConnection requests, KeepAliveIdleMs apart at most, as
// long as nothing of a request is left unread; the last response says "Connection: close".
// The connection is closed on every path; errors before the handler leave without a byte
// written, an error of the handler gives 500 with the engine's page of it (never the error's
// text), an open that found no descriptor 503, and an error after the status line and headers
// went out ends the connection without another byte. A Content-Length that is not one plain
// decimal number gets 400. A body is read for POST only, and only as long as Content-Length
// says (none: no body): a chunked one gets 411, and one for which the bodies in memory leave no
// room in time gets 503. On an HTTPS port the TLS handshake comes first, within the time of a
// request head; a plain request there gets 400 with a text saying that the port speaks HTTPS;
// a failed handshake closes without a word; a secured connection that ends between requests
// ends its TLS stream with close_notify.
void HandleConnection(const ServerSettings& settings, Connection& connection);

}  // namespace tolvex::http
