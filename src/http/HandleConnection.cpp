#include "http/HandleConnection.h"

#include <algorithm>
#include <chrono>

#include "http/BodyBudget.h"
#include "http/PageBufferPool.h"
#include "http/Credentials.h"
#include "http/Error.h"
#include "http/Params.h"
#include "http/RequestReader.h"
#include "http/SessionList.h"
#include "http/StreamedBody.h"
#include "http/Connection.h"
#include "platform/AsciiText.h"
#include "platform/DescriptorLimit.h"
#include "platform/Socket.h"

namespace tolvex::http {

namespace {

bool IsBlankLine(std::string_view line) {
    for (char c : line) {
        if (static_cast<unsigned char>(c) > 32) {
            return false;
        }
    }
    return true;
}

// A line of the request head, the request line included; a client silent for the idle limit
// is dropped.
std::string ReadHeadLine(const ServerSettings& settings, Connection& connection, std::size_t& budget) {
    // Read up to the LF alone, so that the CR before it counts against the budget too.
    std::string line = connection.ReadLine("\n", settings.IdleTimeoutMs, budget);
    if (connection.LastReadTimedOut && !connection.PeerClosed) {
        throw RequestLimitExceeded("Read timed out.");
    }
    // ReadLine refuses a line longer than the budget, so this never wraps.
    std::size_t used = line.size() + 1;
    budget = used >= budget ? 0 : budget - used;
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

void ReadCredentials(Request& request) {
    Credentials credentials = ParseAuthorization(request.Headers.HeaderValue("Authorization"));
    request.HasAuthorization = credentials.HasAuthorization;
    request.LoginName = std::move(credentials.LoginName);
    request.LoginPassword = std::move(credentials.LoginPassword);
}

void FindSessionFromCookie(const ServerSettings& settings, Request& request, Response& response) {
    std::shared_ptr<Session> session;
    if (settings.SessionState && settings.SessionList) {
        int index = request.Cookies.FindCookie(0, SessionCookieName);
        while (index >= 0 && !session) {
            session = settings.SessionList->LookupSession(request.Cookies[index].Value, request.PeerAddress);
            index = request.Cookies.FindCookie(index + 1, SessionCookieName);
        }
        if (!session && settings.AutoStartSession) {
            session = settings.SessionList->NewSession(request.PeerAddress, MakeSessionId());
            Cookie& cookie = response.Cookies.Add();
            cookie.Name = SessionCookieName;
            cookie.Value = session->SessionId;
            cookie.Path.assign(1, '/');
            cookie.MaxAge = settings.SessionTimeOut / 1000;
        }
    }
    request.Session = session;
    response.Session = session;
}

void ReadHeaderBlock(const ServerSettings& settings, Connection& connection, std::size_t& budget, Request& request) {
    request.ParamText.clear();
    request.Headers.Clear();
    for (;;) {
        std::string line = ReadHeadLine(settings, connection, budget);
        bool last = IsBlankLine(line);
        request.Headers.Add(std::move(line));
        if (last) {
            break;
        }
    }
}

// Parameters, cookies, host, path and credentials, once the body (if any) is in ParamText.
void CompleteRequest(const ServerSettings& settings, const std::string& target, Request& request) {
    Target resolved = ResolveTarget(target);
    if (!resolved.Query.empty()) {
        if (request.ParamText.empty()) {
            request.ParamText = resolved.Query;
        } else {
            request.ParamText.append("\r\n").append(resolved.Query);
        }
    }
    if (settings.ParseParams) {
        if (static_cast<std::size_t>(std::count(request.ParamText.begin(), request.ParamText.end(), '&')) >=
            settings.MaxParams) {
            throw RequestLimitExceeded("Request too large.");
        }
        SplitParams(request.ParamText, request.Params);
    }

    std::vector<std::string> cookieHeaders;
    request.Headers.CollectValues("cookie", cookieHeaders);
    for (const std::string& value : cookieHeaders) {
        ParseCookieHeader(request.Cookies, value);
    }

    request.HostName = request.Headers.HeaderValue("host");
    request.RequestPath = std::move(resolved.RequestPath);
    if (request.HostName.empty()) {
        request.HostName = std::move(resolved.Host);
    }
    ReadCredentials(request);
}

// True when one of the request's Connection headers names option (case-insensitively).
bool HasConnectionOption(const Request& request, std::string_view option) {
    std::vector<std::string> values;
    request.Headers.CollectValues("connection", values);
    for (const std::string& value : values) {
        std::string_view rest = value;
        for (;;) {
            std::size_t comma = rest.find(',');
            if (platform::SameTextIgnoringCase(platform::TrimText(rest.substr(0, comma)), option)) {
                return true;
            }
            if (comma == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(comma + 1);
        }
    }
    return false;
}

// A client that said it closes sends nothing after its request.
bool ClientCloses(const Request& request) { return HasConnectionOption(request, "close"); }

// HTTP/1.1 keeps its connection unless told otherwise; HTTP/1.0 only when it asks.
bool ClientKeepsConnection(const Request& request) {
    if (ClientCloses(request)) {
        return false;
    }
    if (platform::SameTextIgnoringCase(request.Version, "HTTP/1.1")) {
        return true;
    }
    return platform::SameTextIgnoringCase(request.Version, "HTTP/1.0") && HasConnectionOption(request, "keep-alive");
}

enum class BodyOutcome { Read, LengthRequired, NoRoom };

// Only POST carries a body here; any other method's body stays unread and is dropped by the
// lingering close. A request that declares no length has no body and reserves nothing. A body
// is read into memory only once the budget holds room for it.
BodyOutcome ReadBody(const ServerSettings& settings, Connection& connection, Request& request,
                     BodyReservation& reservation) {
    if (request.Command != "POST") {
        return BodyOutcome::Read;
    }
    std::string coding = request.Headers.HeaderValue("Transfer-Encoding");
    if (!IsBlankLine(coding) && !platform::SameTextIgnoringCase(coding, "identity")) {
        return BodyOutcome::LengthRequired;
    }
    const std::int64_t length = ContentLengthOf(request.Headers).Bytes;
    if (length == 0) {
        return BodyOutcome::Read;
    }
    if (length > settings.MaxBodyBytes) {
        throw RequestLimitExceeded("Request too large.");
    }
    // Its parameters are a second copy of it.
    const std::int64_t room = settings.ParseParams ? length * 2 : length;
    if (!reservation.Take(settings.Bodies, room, settings.BodyWaitMs)) {
        return BodyOutcome::NoRoom;
    }
    // However slowly it trickles, a body holds its reservation for a bounded time only.
    connection.SetReadDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.BodyTimeoutMs));
    connection.ReadBodyInto(request.ParamText, length, settings.IdleTimeoutMs, settings.MaxBodyBytes);
    connection.ClearReadDeadline();
    return BodyOutcome::Read;
}

// The engine's own page of a status: a line naming it.
std::string StatusPage(const Response& response) {
    return "<HTML><BODY><B>" + std::to_string(response.StatusCode) + " " + response.StatusText +
           "</B></BODY></HTML>\r\n";
}

std::string_view ServerToken(const ServerSettings& settings) {
    if (IsBlankLine(settings.ServerSoftware)) {
        return DefaultServerSoftware;
    }
    return settings.ServerSoftware;
}

// What reading a request came to.
enum class ReadOutcome {
    Complete,        // the request is whole, for the handler
    NoNextRequest,   // a kept connection's client closed or stayed idle instead of asking again
    NotServed,       // a method nobody answers: the connection closes without a byte
    BadLength,       // a Content-Length that is not one plain decimal number (400)
    LengthRequired,  // a POST body of a coding that is not read
    NoRoom,          // no room for the POST body in time
};

// Reading: waits for the first byte within the idle limit, then takes the request line and
// head within the head's deadline, the body of a POST once the budget for bodies holds room
// for it, and completes the request (parameters, cookies, host, path, credentials). A broken
// limit or a client gone throws: the connection then closes without a byte. The connection
// stays replaceable meanwhile. A kept connection's next request may take KeepAliveIdleMs to
// begin; the connection is idle until then.
ReadOutcome ReadRequest(const ServerSettings& settings, Connection& connection, Request& request,
                        BodyReservation& reservation, bool nextOnKeptConnection) {
    connection.Replaceable = true;
    // The head's deadline runs from its first byte; before that only the idle limit counts.
    if (connection.InputBuffer.Empty()) {
        if (nextOnKeptConnection) {
            connection.Idle = true;
            bool arrived = connection.ReceiveChunk(Connection::WhenPeerGone::Continue, settings.KeepAliveIdleMs) > 0;
            connection.Idle = false;
            if (!arrived) {
                return ReadOutcome::NoNextRequest;
            }
        } else {
            // A secured connection may be opened ahead of its first request (browsers do so): it
            // waits as a kept connection waits for its next one, and goes as early.
            const bool ahead = connection.OverTls();
            if (ahead) {
                connection.Idle = true;
            }
            bool arrived =
                connection.ReceiveChunk(Connection::WhenPeerGone::RaiseUnlessBuffered, settings.IdleTimeoutMs) > 0;
            if (ahead) {
                connection.Idle = false;
            }
            if (!arrived) {
                if (ahead) {
                    connection.EndTlsStream();
                }
                throw RequestLimitExceeded("Read timed out.");
            }
        }
    }
    connection.SetReadDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.HeadTimeoutMs));

    std::size_t budget = settings.MaxHeaderBytes;
    RequestLine line = SplitRequestLine(ReadHeadLine(settings, connection, budget));
    bool served = line.Command == "GET" || line.Command == "POST" || line.Command == "HEAD";
    if (!served || !settings.OnRequest) {
        return ReadOutcome::NotServed;
    }
    request.PeerAddress = connection.Socket.ClientIP;
    request.OverTls = connection.OverTls();
    request.Command = std::move(line.Command);
    request.Version = std::move(line.Version);
    ReadHeaderBlock(settings, connection, budget, request);
    connection.ClearReadDeadline();
    const DeclaredLength length = ContentLengthOf(request.Headers);
    if (!length.Valid) {
        return ReadOutcome::BadLength;
    }
    const std::string coding = request.Headers.HeaderValue("Transfer-Encoding");
    if (settings.StreamsBody && (length.Bytes > 0 || !IsBlankLine(coding))) {
        // the handler judges the head as it will see it, before a byte of the body is read
        Request head = request;
        CompleteRequest(settings, line.Target, head);
        if (settings.StreamsBody(head)) {
            const bool chunked = platform::SameTextIgnoringCase(platform::TrimText(coding), "chunked");
            if (!chunked && !IsBlankLine(coding) && !platform::SameTextIgnoringCase(coding, "identity")) {
                return ReadOutcome::LengthRequired;
            }
            request = std::move(head);
            request.Body = std::make_shared<StreamedBody>(connection, chunked ? -1 : length.Bytes,
                                                          settings.StreamedBodyIdleMs);
            return ReadOutcome::Complete;
        }
    }

    BodyOutcome body = ReadBody(settings, connection, request, reservation);
    if (body != BodyOutcome::Read) {
        return body == BodyOutcome::LengthRequired ? ReadOutcome::LengthRequired : ReadOutcome::NoRoom;
    }
    CompleteRequest(settings, line.Target, request);
    if (request.HostName.empty()) {
        int localPort = 0;
        platform::SocketLocalAddress(connection.Socket.SocketId, request.LocalAddress, localPort);
    }
    return ReadOutcome::Complete;
}

// Answering without the handler (400, 411, 503): the engine's own page of the status, or
// a text of its own.
void AnswerWithStatus(const ServerSettings& settings, Connection& connection, int status, std::string_view text = {}) {
    connection.Replaceable = false;
    connection.ClosesAfterResponse = true;
    Response response(&connection);
    response.ServerSoftware = ServerToken(settings);
    response.SetStatus(status);
    if (text.empty()) {
        response.BodyText = StatusPage(response);
    } else {
        response.BodyType = "text/plain; charset=utf-8";
        response.BodyText = text;
    }
    response.Send();
}

// Whether the client can tell where the response ends without the end of the connection.
bool EndIsMarked(const Response& response) {
    return response.BodyLength >= 0 || !response.Body().empty() || response.File().IsValid() || response.HeadRequest ||
           (response.Streams() && response.ChunkedAllowed) || response.StatusCode == 204 || response.StatusCode == 304;
}

// Answering a complete request: the handler fills the response, then the engine sends it.
// An error of the handler gives 500 with the engine's page (never the error's text, which
// names disk paths and our insides); an error once the status line has gone out is passed
// on, so that only the end of the connection follows. The connection is not replaceable
// meanwhile: it carries a response. keep: the connection may serve another request after
// this one; returns whether it does, as the response told the client.
bool AnswerRequest(const ServerSettings& settings, Connection& connection, Request& request, bool keep) {
    connection.Replaceable = false;
    Response response(&connection, settings.PageBuffers.get());
    response.MimeTable = settings.MimeTable;
    response.CompressionBudget = settings.Compressions;
    response.HeadRequest = request.Command == "HEAD";
    response.ChunkedAllowed = platform::SameTextIgnoringCase(request.Version, "HTTP/1.1");
    if (request.Command != "POST") {
        response.RangeHeader = request.Headers.HeaderValue("Range");
    }
    if (settings.SessionState) {
        FindSessionFromCookie(settings, request, response);
    }
    response.ServerSoftware = ServerToken(settings);
    auto decide = [&](bool kept) {
        connection.ClosesAfterResponse = !kept;
        if (!kept) {
            response.ConnectionOption = "close";
        } else {
            // An HTTP/1.0 client takes its connection as kept only when told so.
            response.ConnectionOption = platform::SameTextIgnoringCase(request.Version, "HTTP/1.1") ? "" : "keep-alive";
        }
    };
    decide(keep);

    auto answerWithEngineStatus = [&](int status) {
        if (response.HeaderSent()) {
            throw;
        }
        response.SetStatus(status);
        response.DropBody();
        response.BodyText = StatusPage(response);
    };
    try {
        settings.OnRequest(request, response);
    } catch (const RequestLimitExceeded&) {
        // a streamed body that stalled or broke: the end, without a response
        if (!request.Body) {
            answerWithEngineStatus(500);
        } else {
            throw;
        }
    } catch (const ConnectionClosedGracefully&) {
        if (!request.Body) {
            answerWithEngineStatus(500);
        } else {
            throw;
        }
    } catch (const platform::DescriptorsExhausted&) {
        // Out of descriptors for a moment: the thing asked for may well exist.
        answerWithEngineStatus(503);
    } catch (const NoRoomForPage&) {
        // The pages held for slow readers fill the budget: a listing later will do.
        answerWithEngineStatus(503);
    } catch (...) {
        answerWithEngineStatus(500);
    }
    if (!response.HeaderSent()) {
        if (keep && (!EndIsMarked(response) || (request.Body && !request.Body->Finished()))) {
            decide(false);
        }
        response.Send();
    }
    return response.ConnectionOption != "close";
}

// What the client of an answered request may still send.
Connection::InputAfterResponse InputAfterAnswer(const Request& request) {
    // A body of another method was never read; it is on its way or waiting still.
    bool unreadBody = request.Body ? !request.Body->Finished()
                                   : request.Command != "POST" &&
                                         (ContentLengthOf(request.Headers).Bytes > 0 ||
                                          !IsBlankLine(request.Headers.HeaderValue("Transfer-Encoding")));
    if (unreadBody) {
        return Connection::InputAfterResponse::Pending;
    }
    return ClientCloses(request) ? Connection::InputAfterResponse::None : Connection::InputAfterResponse::Unknown;
}

// Whether the connection can carry another request after this one: the client wants it, the
// connection has requests left, and nothing of this request is left unread.
bool MayKeep(const ServerSettings& settings, const Request& request, int served) {
    // a body the handler pulls is judged once it has run (AnswerRequest)
    return served < settings.MaxRequestsPerConnection && ClientKeepsConnection(request) &&
           (request.Body || InputAfterAnswer(request) == Connection::InputAfterResponse::Unknown);
}

// Closing after a response: lingering, unless nothing can be left unread, so that no input
// of the client turns the end of its response into a reset. The connection may make room
// for a new one meanwhile.
void CloseAfterResponse(const ServerSettings& settings, Connection& connection, Connection::InputAfterResponse input) {
    connection.Replaceable = true;
    connection.Idle = true;
    connection.Lingering = true;
    connection.CloseLingering(input, settings.LingerQuietMs, settings.LingerMaxMs);
}

// An HTTPS port: the handshake, within the time a request head has from its first byte and
// with the idle limit between bytes. It reads nothing unless the client starts a handshake;
// a client that sends a plain request gets a short plain answer saying what the port speaks.
// A failed handshake ends the connection quietly: it never was a request.
bool SecureConnection(const ServerSettings& settings, Connection& connection) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(settings.HeadTimeoutMs);
    switch (connection.StartTls(deadline, settings.IdleTimeoutMs)) {
        case Connection::TlsStart::Secured: return true;
        case Connection::TlsStart::Failed: return false;
        case Connection::TlsStart::PlainHttp:
            AnswerWithStatus(settings, connection, 400,
                             "Ten port obsługuje tylko HTTPS: użyj adresu zaczynającego się od https://.\r\n"
                             "This port speaks HTTPS only: use an https:// address.\r\n");
            CloseAfterResponse(settings, connection, Connection::InputAfterResponse::Pending);
            return false;
    }
    return false;
}

}  // namespace

void HandleConnection(const ServerSettings& settings, Connection& connection) {
    struct CloseAtEnd {
        Connection& connection;
        ~CloseAtEnd() { connection.Disconnect(); }
    } closeAtEnd{connection};
    connection.SendStallMs = settings.SendStallMs;
    if (connection.TlsPort && !SecureConnection(settings, connection)) {
        return;
    }

    for (int served = 0;;) {
        BodyReservation reservation;  // outlives the request, which holds the body
        Request request;
        switch (ReadRequest(settings, connection, request, reservation, served > 0)) {
            case ReadOutcome::NoNextRequest: connection.EndTlsStream(); return;
            case ReadOutcome::NotServed: return;
            case ReadOutcome::BadLength:
                AnswerWithStatus(settings, connection, 400);
                CloseAfterResponse(settings, connection, Connection::InputAfterResponse::Pending);
                return;
            case ReadOutcome::LengthRequired:
                AnswerWithStatus(settings, connection, 411);
                CloseAfterResponse(settings, connection, Connection::InputAfterResponse::Pending);
                return;
            case ReadOutcome::NoRoom:
                AnswerWithStatus(settings, connection, 503);
                CloseAfterResponse(settings, connection, Connection::InputAfterResponse::Pending);
                return;
            case ReadOutcome::Complete:
                ++served;
                if (!AnswerRequest(settings, connection, request, MayKeep(settings, request, served))) {
                    CloseAfterResponse(settings, connection, InputAfterAnswer(request));
                    return;
                }
                break;
        }
    }
}

}  // namespace tolvex::http
