#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "http/TIdTCPConnection.h"

namespace tolvex {

class TIdPeerThread;

// Every connection thread that is serving a connection, with its own lock, and the threads
// that have finished their connection and wait a moment for the next one. Shared
// (shared_ptr) between the server and its connection threads, so a thread still running
// after a stop gave up waiting for it only touches this, never the server.
//
// A finished thread waits for a new connection instead of ending because creating and ending
// a platform thread per connection costs more than the whole request; a waiting thread ends
// after IdleKeepMs without work, or at once when the server stops.
class TIdPeerThreadList {
public:
    static constexpr int IdleKeepMs = 2000;

    void Add(TIdPeerThread& thread);
    void Remove(TIdPeerThread& thread);
    // Connection threads serving a connection now (waiting ones are not counted).
    std::size_t Count() const;
    // Wakes every listed connection from its waits.
    void DisconnectAll();
    // True when the list became empty within timeoutMs.
    bool WaitUntilEmpty(int timeoutMs);

    // The activation the waiting threads belong to; a stop starts the next one.
    unsigned Generation() const;
    // Gives the connection to a waiting thread of this generation, which is listed again.
    // False (connection untouched) when none waits.
    bool HandToWaitingThread(std::unique_ptr<TIdTCPServerConnection>& connection);
    // Unlists the thread and frees its connection (in this order, under the lock, so a stop
    // never reaches a freed connection), then waits for the next connection of the thread's
    // generation. False when none came within IdleKeepMs or the generation ended; the thread
    // should then end.
    bool ReleaseAndWaitForConnection(TIdPeerThread& thread, unsigned generation);
    // Ends the generation: every waiting thread ends, none is handed work any more.
    void RetireWaitingThreads();

private:
    void Link(TIdPeerThread& thread);    // lock held
    void Unlink(TIdPeerThread& thread);  // lock held

    mutable std::mutex lock_;
    std::condition_variable emptied_;
    TIdPeerThread* first_ = nullptr;
    std::size_t count_ = 0;
    std::vector<TIdPeerThread*> waiting_;
    unsigned generation_ = 0;
};

}  // namespace tolvex
