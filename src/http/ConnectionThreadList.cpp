/*
 * Keeps the connection threads now serving, in a mutex-guarded doubly linked list in arrival
 * order, so the head is always the oldest. Add and Admit link a thread at the tail, and Admit
 * first enforces the overall and per-address caps. When a cap is reached, it marks an older thread
 * as replaced and wakes its connection to disconnect. That thread stays listed and counted in
 * replaced_ until it calls Remove itself. Remove unlinks it and signals emptied_ when the last
 * thread leaves, which WaitUntilEmpty and DisconnectAll rely on at shutdown.
 */
#include "http/ConnectionThreadList.h"

#include <chrono>

#include "http/ConnectionThread.h"
#include "http/Connection.h"

namespace tolvex::http {

void ConnectionThreadList::SetCap(std::size_t cap) {
    std::lock_guard<std::mutex> guard(lock_);
    cap_ = cap;
}

// Caller holds lock_. Linking at the tail keeps first_ the oldest. Clearing replaced_ lets a
// re-added thread count as a full place again.
void ConnectionThreadList::AddLocked(ConnectionThread& thread) {
    thread.prev_ = last_;
    thread.next_ = nullptr;
    if (last_ != nullptr) {
        last_->next_ = &thread;
    } else {
        first_ = &thread;
    }
    last_ = &thread;
    thread.listed_ = true;
    thread.replaced_ = false;
    ++count_;
}

void ConnectionThreadList::Add(ConnectionThread& thread) {
    std::lock_guard<std::mutex> guard(lock_);
    AddLocked(thread);
}

void ConnectionThreadList::SetCapPerAddress(std::size_t cap) {
    std::lock_guard<std::mutex> guard(lock_);
    capPerAddress_ = cap;
}

// Caller holds lock_. The walk starts at first_, so the first match is the oldest. Replaced
// threads are skipped, so one victim is never picked twice before it removes itself.
template <typename Test>
ConnectionThread* ConnectionThreadList::OldestWhere(Test test) const {
    for (ConnectionThread* thread = first_; thread != nullptr; thread = thread->next_) {
        if (!thread->replaced_ && thread->PeerConnection && test(*thread->PeerConnection)) {
            return thread;
        }
    }
    return nullptr;
}

// The thread stays listed until its own Remove. Bumping replaced_ lets Admit count its place as
// free at once.
void ConnectionThreadList::ReplaceLocked(ConnectionThread& thread) {
    thread.replaced_ = true;
    ++replaced_;
    thread.PeerConnection->DisconnectFromOtherThread();
}

bool ConnectionThreadList::Admit(ConnectionThread& thread) {
    std::lock_guard<std::mutex> guard(lock_);
    auto idle = [](const Connection& connection) { return connection.Replaceable.load() && connection.Idle.load(); };
    auto lingering = [&](const Connection& connection) { return idle(connection) && connection.Lingering.load(); };
    // Of the idle, one that only lingers after its last response goes before a kept one.
    auto oldestIdle = [&](auto&& where) {
        ConnectionThread* found =
            OldestWhere([&](const Connection& connection) { return where(connection) && lingering(connection); });
        return found != nullptr
                   ? found
                   : OldestWhere([&](const Connection& connection) { return where(connection) && idle(connection); });
    };
    // The new thread is not listed yet, so held counts only the others. With a cap of 2 and two
    // held: if neither is idle, the new one is refused; if one lingers, it is replaced and the new
    // one added.
    if (capPerAddress_ > 0) {
        const std::string& address = thread.PeerConnection->Socket.ClientGroup;
        auto sameAddress = [&](const Connection& connection) { return connection.Socket.ClientGroup == address; };
        std::size_t held = 0;
        for (ConnectionThread* other = first_; other != nullptr; other = other->next_) {
            if (!other->replaced_ && other->PeerConnection && sameAddress(*other->PeerConnection)) {
                ++held;
            }
        }
        if (held >= capPerAddress_) {
            ConnectionThread* victim = oldestIdle(sameAddress);
            if (victim == nullptr) {
                return false;
            }
            ReplaceLocked(*victim);
        }
    }
    // A per-address replacement above already raised replaced_, so it also frees a global place.
    // With cap 10, count 10 and replaced 0, that replacement leaves 10 - 1 = 9, and no second
    // victim is taken.
    if (cap_ > 0 && count_ - replaced_ >= cap_) {
        ConnectionThread* victim = oldestIdle([](const Connection&) { return true; });
        if (victim == nullptr) {
            // No idle one is left, so any still-replaceable connection gives way, even one that is
            // busy.
            victim = OldestWhere([](const Connection& connection) { return connection.Replaceable.load(); });
        }
        if (victim == nullptr) {
            return false;
        }
        ReplaceLocked(*victim);
    }
    AddLocked(thread);
    return true;
}

// A thread that is not listed is ignored, such as one refused by Admit or one removed before.
void ConnectionThreadList::Remove(ConnectionThread& thread) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!thread.listed_) {
        return;
    }
    if (thread.prev_ != nullptr) {
        thread.prev_->next_ = thread.next_;
    } else {
        first_ = thread.next_;
    }
    if (thread.next_ != nullptr) {
        thread.next_->prev_ = thread.prev_;
    } else {
        last_ = thread.prev_;
    }
    thread.prev_ = thread.next_ = nullptr;
    thread.listed_ = false;
    // A replaced thread hands back its share of replaced_, keeping count_ - replaced_ equal to the
    // places in use.
    if (thread.replaced_) {
        thread.replaced_ = false;
        --replaced_;
    }
    // Only the last thread to leave wakes the waiters in WaitUntilEmpty.
    if (--count_ == 0) {
        emptied_.notify_all();
    }
}

std::size_t ConnectionThreadList::Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

void ConnectionThreadList::DisconnectAll() {
    // A listed thread still owns its connection: it unlists itself before freeing it.
    std::lock_guard<std::mutex> guard(lock_);
    for (ConnectionThread* thread = first_; thread != nullptr; thread = thread->next_) {
        if (thread->PeerConnection) {
            thread->PeerConnection->DisconnectFromOtherThread();
        }
    }
}

bool ConnectionThreadList::WaitUntilEmpty(int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    // A negative timeout acts as 0, so the predicate is checked once. The predicate also guards
    // against spurious wakes, and false means threads were still listed when time ran out.
    return emptied_.wait_for(guard, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                             [this] { return count_ == 0; });
}

}  // namespace tolvex::http
