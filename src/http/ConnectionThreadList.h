#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tolvex::http {

class ConnectionThread;

// Every connection thread that is serving a connection, with its own lock, oldest first.
// Shared (shared_ptr) between the server and its connection threads, so a thread still
// running after a stop gave up waiting for it only touches this, never the server.
//
// It also caps the open connections: at the cap a new connection takes the place of the
// oldest idle one (Connection::Idle: it lingers after its last response, and these go
// first, or it waits for the next request of a persistent connection), else of the oldest one that is still
// replaceable (Connection::Replaceable: it has not completed its request head); that one is
// woken to close. When none is, the new one is refused. Slow clients thus cannot lock a
// normal one out. One client address holds at most a cap of its own, so that one client
// cannot take every place with connections past their heads: beyond it a new connection
// takes the place of that address's oldest idle one, or is refused.
class ConnectionThreadList {
public:
    // 0: no cap.
    void SetCap(std::size_t cap);
    // Connections of one client address at once; 0: no cap.
    void SetCapPerAddress(std::size_t cap);
    // A thread is listed while it holds a connection; its PeerConnection is set before.
    void Add(ConnectionThread& thread);
    // Add within the cap, making room if need be; false: no room (the thread is not listed).
    bool Admit(ConnectionThread& thread);
    void Remove(ConnectionThread& thread);
    std::size_t Count() const;
    // Wakes every listed connection from its waits.
    void DisconnectAll();
    // True when the list became empty within timeoutMs.
    bool WaitUntilEmpty(int timeoutMs);

private:
    mutable std::mutex lock_;
    void AddLocked(ConnectionThread& thread);
    // The oldest listed connection not yet replaced that passes the test; none: nullptr.
    template <typename Test>
    ConnectionThread* OldestWhere(Test test) const;
    void ReplaceLocked(ConnectionThread& thread);

    std::condition_variable emptied_;
    ConnectionThread* first_ = nullptr;
    ConnectionThread* last_ = nullptr;
    std::size_t count_ = 0;
    std::size_t cap_ = 0;
    std::size_t capPerAddress_ = 0;
    std::size_t replaced_ = 0;  // listed, but already told to close for a newer one
};

}  // namespace tolvex::http
