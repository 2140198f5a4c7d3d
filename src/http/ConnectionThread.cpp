#include "http/ConnectionThread.h"

#include <chrono>
#include <exception>
#include <thread>

#include "http/Error.h"
#include "http/ListeningSocket.h"
#include "http/ConnectionThreadList.h"
#include "http/TlsCertificateSlot.h"

namespace tolvex::http {

ConnectionThread::ConnectionThread(std::shared_ptr<ConnectionThreadList> list,
                                   std::shared_ptr<const ConnectionHandler> handler,
                                   std::unique_ptr<Connection> connection, std::shared_ptr<ListeningSocket> listening)
    : PeerConnection(std::move(connection)),
      list_(std::move(list)),
      handler_(std::move(handler)),
      listening_(std::move(listening)) {
    sem_init(&spareWake_, 0, 0);
}

ConnectionThread::~ConnectionThread() {
    if (list_) {
        list_->Remove(*this);
    }
    sem_destroy(&spareWake_);
}

bool ConnectionThread::StartThread(const std::shared_ptr<ConnectionThreadList>& list,
                                   const std::shared_ptr<const ConnectionHandler>& handler,
                                   const std::shared_ptr<ListeningSocket>& listening) {
    auto* thread = new ConnectionThread(list, handler, nullptr, listening);
    if (!thread->Launch(true, StackSize)) {
        delete thread;
        return false;
    }
    return true;
}

// Leaves with a connection, or false when the thread is not needed any more.
bool ConnectionThread::AcceptNext() {
    ListeningSocket& listening = *listening_;
    ListeningSocket::AcceptPause pause(listening);
    for (;;) {
        int socketId = platform::InvalidSocketId;
        std::string clientIp;
        int clientPort = 0;
        int code = listening.TryAccept(socketId, clientIp, clientPort);
        bool outOfResources = code == platform::kSocketTooManyOpenFiles || code == platform::kSocketNoBufferSpace;
        if (!outOfResources) {
            pause.End();
        }
        if (code == 0) {
            auto connection = std::make_unique<Connection>();
            connection->Socket.Adopt(socketId, std::move(clientIp), clientPort);
            connection->Socket.IP = listening.IP;
            connection->Socket.Port = listening.Port;
            if (listening.Tls) {
                // The certificate of this moment; a later change reaches later connections.
                connection->TlsPort = true;
                connection->OfferedTls = listening.Tls->Current();
            }
            PeerConnection = std::move(connection);
            if (!list_->Admit(*this)) {
                // Every open connection is busy with its response: no room for another.
                PeerConnection.reset();
                continue;
            }
            if (fresh_) {
                // A burst of clients: each new thread brings in the next one at once, rather
                // than one per look of the listener.
                fresh_ = false;
                if (listening.Supervise() == ListeningSocket::Look::NeedThread) {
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
        if (code == platform::kSocketWouldBlock) {
            if (!listening.WaitForWork(spareWake_, IdleKeepMs)) {
                return false;
            }
        } else if (outOfResources) {
            // Out of descriptors or memory: the client stays queued; pause instead of spinning,
            // and without the listener starting thread after thread for the same client (the
            // pause lasts until an accept no longer fails so).
            pause.Begin();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Any other failure concerns one client that gave up before its accept.
    }
}

void ConnectionThread::Serve() {
    try {
        (*handler_)(*this);
    } catch (const SocketError& error) {
        if (error.LastError == platform::kSocketConnectionAborted ||
            error.LastError == platform::kSocketConnectionReset) {
            PeerConnection->Disconnect();
        }
    } catch (const ClosedSocketError&) {
    } catch (const std::exception& error) {
        // Ends this connection only; nothing is shown or logged from a connection thread.
        ExitError = error.what();
        PeerConnection->Disconnect();
    }
}

void ConnectionThread::Release() {
    // Unlisted first, so that a stop holding the list's lock never reaches a freed connection.
    list_->Remove(*this);
    PeerConnection.reset();
}

void ConnectionThread::Work() {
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

void ConnectionThread::AfterWork() {
    if (PeerConnection) {
        Release();
    }
}

}  // namespace tolvex::http
