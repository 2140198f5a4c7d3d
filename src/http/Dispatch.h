#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/Request.h"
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
// server object.
struct Dispatch {
    RequestCallback OnRequest;
    OtherMethodCallback OnOtherMethod;
    bool ParseParams = true;
    std::string ServerSoftware;
    bool SessionState = false;
    bool AutoStartSession = false;
    int SessionTimeOut = 0;
    std::shared_ptr<http::SessionList> SessionList;
    std::shared_ptr<http::MimeTable> MimeTable;

    // A request line plus header block beyond this is dropped without a response.
    std::size_t MaxHeaderBytes = 64 * 1024;
    // So is a body beyond this.
    std::int64_t MaxBodyBytes = 16 * 1024 * 1024;
    // And a parameter text that would cut into more pieces than this: an empty piece costs a
    // whole string, so a body of "&" alone would take some sixty times its size.
    std::size_t MaxParams = 65536;
    // And a client that sends nothing for this long while its request is read.
    int IdleTimeoutMs = 30000;
};

// The product token of the Server header when the server names none.
inline constexpr const char* DefaultServerSoftware = "TolvexHTTP/1.1";

// One request on the thread's connection: read, answer, close. The connection is closed on
// every path; errors before the handler leave without a byte written.
void HandleConnection(const Dispatch& dispatch, ConnectionThread& thread);

// Reads the header block, body, parameters, cookies, target and credentials into request.
void ReadRequest(const Dispatch& dispatch, Connection& connection, const std::string& target,
                     std::size_t headerBudget, Request& request);

}  // namespace tolvex::http
