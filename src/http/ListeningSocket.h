#pragma once

#include <semaphore.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"

namespace tolvex::http {

class TlsCertificateSlot;

// A listening socket as its connection threads share it. A thread that has finished a
// connection takes the next waiting one at once (a non-blocking accept) and so never sleeps
// while clients queue; only when none waits does it sleep: up to one thread per processor
// (the sleepers) waits on the socket itself, the others (the spares) park until the listener
// needs them. A new connection thus wakes at most one thread, and none while the busy ones
// keep up; while one sleeper serves, another still watches, so no processor idles beside
// a waiting client.
//
// The listener thread looks after the socket (Supervise): when a connection waits while no
// thread sleeps on the socket (all are busy), it wakes a spare or asks for a new thread. It
// looks every millisecond while that can happen and parks otherwise.
//
// Holds its own descriptor of the socket, closed when the last thread lets go, so a thread
// still using it when the server stops never touches a reused descriptor.
class ListeningSocket {
public:
    // socketId: the binding's listening socket, already non-blocking; tls: the binding's
    // certificate when it is an HTTPS port.
    ListeningSocket(int socketId, std::string ip, int port, std::shared_ptr<TlsCertificateSlot> tls = nullptr);
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    const std::string IP;
    const int Port;
    const std::shared_ptr<TlsCertificateSlot> Tls;
    bool Valid() const { return socketId_ >= 0 && wakeFd_ >= 0 && !sleeperPolls_.empty(); }
    // How many threads may sleep on the socket at once (one per processor).
    std::size_t SleeperPlaces() const { return sleeperPolls_.size(); }
    bool Stopped() const { return stopped_.load(); }

    // Connection thread side.
    // Takes a waiting connection: 0 with the new (blocking) socket and the client's address,
    // 10035 when none waits, another code on failure (10022 once stopped).
    int TryAccept(int& socketId, std::string& clientIp, int& clientPort);
    // Sleeps until a connection may wait, as a sleeper or as a spare (idleKeepMs at most for a
    // spare). False: the thread is not needed any more (stopped, or a spare left idle).
    bool WaitForWork(sem_t& spareWake, int idleKeepMs);
    // Held while a thread retries an accept that failed for want of descriptors or memory:
    // the socket counts as looked after meanwhile, so the listener starts no thread for the
    // client still queued.
    class AcceptPause {
    public:
        explicit AcceptPause(ListeningSocket& socket) : socket_(socket) {}
        ~AcceptPause() { End(); }
        AcceptPause(const AcceptPause&) = delete;
        AcceptPause& operator=(const AcceptPause&) = delete;
        void Begin();
        void End();

    private:
        ListeningSocket& socket_;
        bool held_ = false;
    };

    // Listener side.
    enum class Look { Quiet, WokeSpare, NeedThread };
    // One look: a connection waits while no thread sleeps on the socket -> a spare is woken,
    // or a new connection thread is needed.
    Look Supervise();
    // No thread needed the listener for a while: it may park until woken through ListenerFd.
    // False when a connection may wait unattended (then it must not park).
    bool ParkListener();
    void UnparkListener();
    int ListenerFd() const { return wakeFd_; }

    // Ends every wait for good.
    void Stop();

private:
    bool Readable() const;
    // With lock_ held. A thread sleeps on the socket (one of the sleeper polls is taken).
    bool SleeperWatches() const { return freeSleeperPolls_.size() < sleeperPolls_.size(); }
    // A sleeper watches or a thread retries an accept: no other thread is needed.
    bool LookedAfter() const { return SleeperWatches() || pausing_ > 0; }

    int socketId_;
    int wakeFd_;  // wakes the parked listener
    std::atomic<bool> stopped_{false};
    std::mutex lock_;
    // One epoll instance per sleeper, each watching the socket with EPOLLEXCLUSIVE, so that a
    // new connection wakes one sleeper rather than all of them.
    std::vector<platform::UniqueFd> sleeperPolls_;
    std::vector<int> freeSleeperPolls_;  // those no sleeper waits on
    int pausing_ = 0;                    // threads holding an AcceptPause
    bool listenerParked_ = false;
    std::vector<sem_t*> spares_;  // most recent last
};

}  // namespace tolvex::http
