#pragma once

#include <memory>
#include <vector>

#include "http/ConnectionThread.h"
#include "http/Thread.h"

namespace tolvex::http {

class ListeningSocket;
class ConnectionThreadList;

// Looks after the listening sockets: starts their first connection threads and, whenever a
// connection waits while every thread of its socket is busy, wakes a spare thread or starts a
// new one (ListeningSocket). Looks every millisecond while that can happen; otherwise it
// parks and wakes at least every AcceptTimeout. The connection threads accept for themselves.
class ListenerThread : public Thread {
public:
    ListenerThread(std::vector<std::shared_ptr<ListeningSocket>> sockets, std::shared_ptr<ConnectionThreadList> peers,
                   std::shared_ptr<const ConnectionHandler> handler, int acceptTimeoutMs);
    ~ListenerThread() override;

    // Halt and end a wait at once.
    void Stop();

protected:
    void BeforeWork() override;
    void Work() override;

private:
    bool Park();

    std::vector<std::shared_ptr<ListeningSocket>> sockets_;
    std::shared_ptr<ConnectionThreadList> peers_;
    std::shared_ptr<const ConnectionHandler> handler_;
    int acceptTimeoutMs_;
    int wakeFd_;
};

}  // namespace tolvex::http
