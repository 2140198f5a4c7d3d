#pragma once

#include <memory>
#include <string>

#include "http/BodyBudget.h"
#include "http/Request.h"
#include "http/RequestLimits.h"
#include "http/Response.h"

namespace tolvex::http {

class SessionList;
class MimeTable;
class PageBufferPool;

// A snapshot of the server's settings: what a request needs of its server, copied at
// activation and shared by the connections of that activation, so a request still running
// after a stop never reaches the server object. The limits apply to each request; the budgets
// are shared by every connection.
struct ServerSettings : RequestLimits {
    RequestCallback OnRequest;
    StreamsBodyCallback StreamsBody;
    bool ParseParams = true;
    std::string ServerSoftware;
    bool SessionState = false;
    bool AutoStartSession = false;
    int SessionTimeOut = 0;
    std::shared_ptr<http::SessionList> SessionList;
    std::shared_ptr<http::MimeTable> MimeTable;
    // The bodies held at once; none: bodies are bounded one by one only.
    std::shared_ptr<BodyBudget> Bodies;
    // The files compressed at once; none: no bound.
    std::shared_ptr<BodyBudget> Compressions;
    // Buffers of pages kept between responses; none: each response has its own.
    std::shared_ptr<PageBufferPool> PageBuffers;
};

}  // namespace tolvex::http
