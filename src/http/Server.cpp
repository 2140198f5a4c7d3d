#include "http/Server.h"

#include <algorithm>

#include "http/Error.h"
#include "http/MimeTable.h"
#include "http/PageBufferPool.h"
#include "http/SessionList.h"

namespace tolvex::http {

namespace {

constexpr int kSendSliceMs = 5000;

}  // namespace

Server::Server()
    : SessionList(std::make_shared<http::SessionList>()), MimeTable(std::make_shared<http::MimeTable>(true)) {
    SetDefaultPort(80);
}

Server::~Server() {
    // A stop's session steps do not run while the server is destroyed; only the cleaner, a
    // thread, must end. The sessions end with the list.
    TcpServer::SetActive(false);
    StopCleaner();
}

void Server::SetSessionState(bool value) {
    if (Active()) {
        throw SessionStateLocked();
    }
    sessionState_ = value;
}

void Server::SetActive(bool value) {
    if (value) {
        if (!Active()) {
            // A send waits at most this slice at a time: after it, a response whose client has
            // acknowledged nothing for SendStallMs ends (Connection::SendStallMs). The
            // accepted sockets take the limit over from the listening one.
            SendTimeoutMs = Limits.SendStallMs > 0 ? std::min(Limits.SendStallMs, kSendSliceMs) : 0;
            if (SessionTimeOut <= 0) {
                sessionState_ = false;
            } else {
                SessionList->TimeOut = SessionTimeOut;
            }
            SessionList->OnSessionStart = OnSessionStart;
            SessionList->OnSessionEnd = OnSessionEnd;
            if (sessionState_) {
                cleaner_ = std::make_unique<SessionCleanerThread>(SessionList);
            }
        }
    } else {
        StopCleaner();
        SessionList->ClearSessions();
    }
    try {
        TcpServer::SetActive(value);
    } catch (...) {
        StopCleaner();
        throw;
    }
}

void Server::StopCleaner() {
    if (cleaner_) {
        cleaner_->HaltAndWait();
        cleaner_.reset();
    }
}

ConnectionHandler Server::MakeConnectionHandler() {
    auto settings = std::make_shared<ServerSettings>();
    static_cast<RequestLimits&>(*settings) = Limits;
    settings->Bodies = std::make_shared<BodyBudget>(Limits.BodyMemoryBytes);
    settings->Compressions = std::make_shared<BodyBudget>(Limits.CompressionMemoryBytes);
    settings->OnRequest = OnRequest;
    settings->StreamsBody = StreamsBody;
    settings->ParseParams = ParseParams;
    settings->ServerSoftware = ServerSoftware;
    settings->SessionState = sessionState_;
    settings->AutoStartSession = AutoStartSession;
    settings->SessionTimeOut = SessionTimeOut;
    settings->SessionList = SessionList;
    settings->MimeTable = MimeTable;
    settings->PageBuffers = std::make_shared<PageBufferPool>(4, std::size_t{64} << 20, Limits.PageMemoryBytes,
                                                             Limits.PageWaitMs);
    return [settings](ConnectionThread& thread) { HandleConnection(*settings, *thread.PeerConnection); };
}

}  // namespace tolvex::http
