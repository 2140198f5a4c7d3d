#include "http/TIdPeerThread.h"

#include <exception>

#include "http/IdExceptions.h"
#include "http/TIdPeerThreadList.h"

namespace tolvex {

TIdPeerThread::TIdPeerThread(std::shared_ptr<TIdPeerThreadList> list,
                             std::shared_ptr<const TIdConnectionHandler> handler,
                             std::unique_ptr<TIdTCPServerConnection> connection, unsigned generation)
    : PeerConnection(std::move(connection)),
      list_(std::move(list)),
      handler_(std::move(handler)),
      generation_(generation) {}

TIdPeerThread::~TIdPeerThread() {
    if (list_) {
        list_->Remove(*this);
    }
}

void TIdPeerThread::Serve() {
    try {
        (*handler_)(*this);
    } catch (const EIdSocketError& error) {
        if (error.LastError == 10053 || error.LastError == 10054) {
            PeerConnection->Disconnect();
        }
    } catch (const EIdClosedSocket&) {
    } catch (const std::exception& error) {
        // Ends this connection only; nothing is shown or logged from a connection thread.
        ExitError = error.what();
        PeerConnection->Disconnect();
    }
}

void TIdPeerThread::Release() {
    // Unlisted first, so that a stop holding the list's lock never reaches a freed connection.
    list_->Remove(*this);
    PeerConnection.reset();
}

void TIdPeerThread::Work() {
    Serve();
    if (PeerConnection->IsConnected()) {
        return;  // the routine wants another pass on the same connection
    }
    if (!list_->ReleaseAndWaitForConnection(*this, generation_)) {
        Halt();
    }
}

void TIdPeerThread::AfterWork() {
    if (PeerConnection) {
        Release();
    }
}

}  // namespace tolvex
