#pragma once

#include <memory>
#include <string>

#include "http/HandleConnection.h"
#include "http/SessionCleanerThread.h"
#include "http/SessionList.h"
#include "http/TcpServer.h"

namespace tolvex::http {

class MimeTable;

// The HTTP server: the requests of each connection (kept for the next one as HTTP/1.1 and
// "Connection: keep-alive" say, within Limits) answered by OnRequest for GET, POST and HEAD;
// every other method gets its connection closed without a byte.
// The properties are read when the server is activated: set them before Active.
class Server : public TcpServer {
public:
    Server();  // DefaultPort 80
    ~Server() override;

    RequestCallback OnRequest;
    // Which bodies the handler pulls itself (Request::Body); none: every body is read by the
    // engine.
    StreamsBodyCallback StreamsBody;
    bool ParseParams = true;
    std::string ServerSoftware;  // Server header; blank: the engine's own product token
    RequestLimits Limits;        // per request, and the bodies in memory at once

    bool AutoStartSession = false;
    int SessionTimeOut = 0;  // ms; 0 or less switches sessions off at activation
    SessionCallback OnSessionStart;
    SessionCallback OnSessionEnd;
    bool SessionState() const { return sessionState_; }
    // Throws SessionStateLocked while the server is active.
    void SetSessionState(bool value);

    std::shared_ptr<http::SessionList> SessionList;
    std::shared_ptr<http::MimeTable> MimeTable;  // handed to every response

    void SetActive(bool value) override;

protected:
    ConnectionHandler MakeConnectionHandler() override;

private:
    void StopCleaner();

    bool sessionState_ = false;
    std::unique_ptr<SessionCleanerThread> cleaner_;
};

}  // namespace tolvex::http
