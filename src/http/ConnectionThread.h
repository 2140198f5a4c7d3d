#pragma once

#include <semaphore.h>

#include <functional>
#include <memory>

#include "http/Connection.h"
#include "http/Thread.h"

namespace tolvex::http {

class ListeningSocket;
class ConnectionThread;
class ConnectionThreadList;

// The server's per-connection routine. It must not reach the server object: a thread may
// outlive a stop that gave up waiting for it.
using ConnectionHandler = std::function<void(ConnectionThread&)>;

// A connection thread. It accepts its connection itself on its listening socket, serves it
// (listed in the server's PeerThreads meanwhile), frees it, and takes the next one; when none
// waits it sleeps as ListeningSocket arranges, and a spare thread left idle for IdleKeepMs
// ends. Creating and ending a platform thread per connection would cost more than the whole
// request.
class ConnectionThread : public Thread {
public:
    static constexpr int IdleKeepMs = 2000;
    // Small, so that thousands of connections fit.
    static constexpr std::size_t StackSize = 256 * 1024;

    // A thread serving one given connection (listening none), as the fuzzer uses it.
    ConnectionThread(std::shared_ptr<ConnectionThreadList> list, std::shared_ptr<const ConnectionHandler> handler,
                     std::unique_ptr<Connection> connection, std::shared_ptr<ListeningSocket> listening = nullptr);
    ~ConnectionThread() override;

    // Starts a detached thread taking connections of listening. False when no thread could be
    // created.
    static bool StartThread(const std::shared_ptr<ConnectionThreadList>& list,
                            const std::shared_ptr<const ConnectionHandler>& handler,
                            const std::shared_ptr<ListeningSocket>& listening);

    std::unique_ptr<Connection> PeerConnection;

protected:
    void Work() override;
    void AfterWork() override;

private:
    friend class ConnectionThreadList;
    bool AcceptNext();
    void Serve();
    void Release();

    std::shared_ptr<ConnectionThreadList> list_;
    std::shared_ptr<const ConnectionHandler> handler_;
    std::shared_ptr<ListeningSocket> listening_;
    sem_t spareWake_;                   // see ListeningSocket::WaitForWork
    bool fresh_ = true;                 // has not taken a connection yet
    ConnectionThread* prev_ = nullptr;  // links of ConnectionThreadList
    ConnectionThread* next_ = nullptr;
    bool listed_ = false;
    bool replaced_ = false;  // told to close for a newer connection
};

}  // namespace tolvex::http
