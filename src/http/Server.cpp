#include "http/Server.h"

#include "http/Error.h"
#include "http/RequestReader.h"
#include "http/SessionList.h"
#include "http/MimeTable.h"
#include "http/Connection.h"

namespace tolvex::http {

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
    auto dispatch = std::make_shared<Dispatch>();
    static_cast<RequestLimits&>(*dispatch) = Limits;
    dispatch->Bodies = std::make_shared<BodyBudget>(Limits.BodyMemoryBytes);
    dispatch->OnRequest = OnRequest;
    dispatch->OnOtherMethod = OnOtherMethod;
    dispatch->ParseParams = ParseParams;
    dispatch->ServerSoftware = ServerSoftware;
    dispatch->SessionState = sessionState_;
    dispatch->AutoStartSession = AutoStartSession;
    dispatch->SessionTimeOut = SessionTimeOut;
    dispatch->SessionList = SessionList;
    dispatch->MimeTable = MimeTable;
    return [dispatch](ConnectionThread& thread) { HandleConnection(*dispatch, thread); };
}

std::int64_t Server::ServeDiskFile(ConnectionThread& thread, Response& response, int fileFd,
                                  std::int64_t size) {
    std::int64_t offset = 0;
    std::int64_t count = size;
    if (!response.RangeHeader.empty() && response.StatusCode == 200 && response.Realm.empty()) {
        if (std::optional<ByteRange> range = ParseByteRange(response.RangeHeader, size)) {
            if (range->Satisfiable) {
                response.SetStatus(206);
                response.ContentRange = "bytes " + std::to_string(range->First) + "-" +
                                        std::to_string(range->Last) + "/" + std::to_string(size);
                offset = range->First;
                count = range->Last - range->First + 1;
            } else {
                response.SetStatus(416);
                response.ContentRange = "bytes */" + std::to_string(size);
                count = 0;
            }
        }
    }
    response.BodyLength = count;

    Connection& connection = *thread.PeerConnection;
    // A small file leaves in the same send as its header; a large one follows it by sendfile().
    BufferedWriteScope buffered(connection);
    response.SendHeader();
    if (!response.HeadRequest) {
        connection.WriteFileRange(fileFd, offset, count);
    }
    buffered.Finish();
    return response.HeadRequest ? 0 : count;
}

}  // namespace tolvex::http
