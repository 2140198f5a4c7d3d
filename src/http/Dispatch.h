#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/BodyBudget.h"
#include "http/Request.h"
#include "http/RequestLimits.h"
#include "http/Response.h"
#include "http/ConnectionThread.h"

namespace tolvex::http {

class Session;
class SessionList;
class MimeTable;

using RequestCallback =
    std::function<void(ConnectionThread& thread, Request& request, Response& response)>;
using OtherMethodCallback = std::function<void(ConnectionThread& thread, const std::string& method,
                                             const std::string& target, const std::string& version)>;

// What a request needs of its server, copied at activation and shared by the connection
// threads of that activation, so a request still running after a stop never reaches the
// server object. The limits apply to each request; Bodies is shared by every connection.
struct Dispatch : RequestLimits {
    RequestCallback OnRequest;
    OtherMethodCallback OnOtherMethod;
    bool ParseParams = true;
    std::string ServerSoftware;
    bool SessionState = false;
    bool AutoStartSession = false;
    int SessionTimeOut = 0;
    std::shared_ptr<http::SessionList> SessionList;
    std::shared_ptr<http::MimeTable> MimeTable;
    // The bodies held at once; none: bodies are bounded one by one only.
    std::shared_ptr<BodyBudget> Bodies;
};

// The product token of the Server header when the server names none.
inline constexpr const char* DefaultServerSoftware = "TolvexHTTP/1.1";

// One request on the thread's connection: read, answer, close. The connection is closed on
// every path; errors before the handler leave without a byte written, an error of the handler
// gives 500 with the engine's page of it (never the error's text), and an error after the
// status line and headers went out ends the connection without another byte. A body is read
// for POST only: a chunked one gets 411, and one for which the bodies in memory leave no room
// in time gets 503.
void HandleConnection(const Dispatch& dispatch, ConnectionThread& thread);

}  // namespace tolvex::http
