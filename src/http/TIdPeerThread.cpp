#include "http/TIdPeerThread.h"

#include "http/IdExceptions.h"
#include "http/TIdPeerThreadList.h"

namespace tolvex {

TIdPeerThread::TIdPeerThread(std::shared_ptr<TIdPeerThreadList> list,
                             std::shared_ptr<const TIdConnectionHandler> handler,
                             std::unique_ptr<TIdTCPServerConnection> connection)
    : PeerConnection(std::move(connection)), list_(std::move(list)), handler_(std::move(handler)) {}

TIdPeerThread::~TIdPeerThread() {
    if (list_) {
        list_->Remove(*this);
    }
}

void TIdPeerThread::Work() {
    try {
        (*handler_)(*this);
    } catch (const EIdSocketError& error) {
        if (error.LastError == 10053 || error.LastError == 10054) {
            PeerConnection->Disconnect();
        }
    } catch (const EIdClosedSocket&) {
    }
    if (!PeerConnection->IsConnected()) {
        Halt();
    }
}

void TIdPeerThread::AfterWork() {
    list_->Remove(*this);
    PeerConnection.reset();
}

}  // namespace tolvex
