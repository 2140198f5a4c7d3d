#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tolvex::http {

class ConnectionThread;

// Every connection thread that is serving a connection, with its own lock. Shared
// (shared_ptr) between the server and its connection threads, so a thread still running after
// a stop gave up waiting for it only touches this, never the server.
class ConnectionThreadList {
public:
    // A thread is listed while it holds a connection; its PeerConnection is set before.
    void Add(ConnectionThread& thread);
    void Remove(ConnectionThread& thread);
    std::size_t Count() const;
    // Wakes every listed connection from its waits.
    void DisconnectAll();
    // True when the list became empty within timeoutMs.
    bool WaitUntilEmpty(int timeoutMs);

private:
    mutable std::mutex lock_;
    std::condition_variable emptied_;
    ConnectionThread* first_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace tolvex::http
