#include "http/TIdPeerThread.h"

#include <exception>

#include "http/IdExceptions.h"
#include "http/TIdListeningSocket.h"
#include "http/TIdPeerThreadList.h"

namespace tolvex {

TIdPeerThread::TIdPeerThread(std::shared_ptr<TIdPeerThreadList> list,
                             std::shared_ptr<const TIdConnectionHandler> handler,
                             std::unique_ptr<TIdTCPServerConnection> connection,
                             std::shared_ptr<TIdListeningSocket> listening)
    : PeerConnection(std::move(connection)),
      list_(std::move(list)),
      handler_(std::move(handler)),
      listening_(std::move(listening)) {
    sem_init(&spareWake_, 0, 0);
}

TIdPeerThread::~TIdPeerThread() {
    if (list_) {
        list_->Remove(*this);
    }
    sem_destroy(&spareWake_);
}

bool TIdPeerThread::StartThread(const std::shared_ptr<TIdPeerThreadList>& list,
                                const std::shared_ptr<const TIdConnectionHandler>& handler,
                                const std::shared_ptr<TIdListeningSocket>& listening) {
    auto* thread = new TIdPeerThread(list, handler, nullptr, listening);
    if (!thread->Launch(true, StackSize)) {
        delete thread;
        return false;
    }
    return true;
}

// Leaves with a connection, or false when the thread is not needed any more.
bool TIdPeerThread::AcceptNext() {
    TIdListeningSocket& listening = *listening_;
    for (;;) {
        int socketId = InvalidSocketId;
        std::string clientIp;
        int clientPort = 0;
        int code = listening.TryAccept(socketId, clientIp, clientPort);
        if (code == 0) {
            auto connection = std::make_unique<TIdTCPServerConnection>();
            connection->Binding.Adopt(socketId, std::move(clientIp), clientPort);
            connection->Binding.IP = listening.IP;
            connection->Binding.Port = listening.Port;
            PeerConnection = std::move(connection);
            list_->Add(*this);
            if (fresh_) {
                // A burst of clients: each new thread brings in the next one at once, rather
                // than one per look of the listener.
                fresh_ = false;
                if (listening.Supervise() == TIdListeningSocket::Look::NeedThread) {
                    StartThread(list_, handler_, listening_);
                }
            }
            if (listening.Stopped()) {
                // The stop may have woken the listed connections before this one was listed.
                PeerConnection->DisconnectFromOtherThread();
            }
            return true;
        }
        if (listening.Stopped()) {
            return false;
        }
        if (code == 10035) {
            if (!listening.WaitForWork(spareWake_, IdleKeepMs)) {
                return false;
            }
        } else if (code == 10024 || code == 10055) {
            // Out of descriptors or memory: the client stays queued; pause instead of spinning,
            // and without the listener starting thread after thread for the same client.
            listening.PauseAfterFailedAccept(50);
        }
        // Any other failure concerns one client that gave up before its accept.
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
    if (!PeerConnection) {
        if (!listening_ || !AcceptNext()) {
            Halt();
            return;
        }
    }
    Serve();
    if (PeerConnection->IsConnected()) {
        return;  // the routine wants another pass on the same connection
    }
    Release();
    if (!listening_) {
        Halt();
    }
}

void TIdPeerThread::AfterWork() {
    if (PeerConnection) {
        Release();
    }
}

}  // namespace tolvex
