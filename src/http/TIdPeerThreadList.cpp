/*
 * Keeps the serving connection threads in an intrusive doubly linked list through each thread's
 * prev_ and next_, plus a vector of parked threads, all under lock_. A thread moves from listed to
 * parked in ReleaseAndWaitForConnection and back in HandToWaitingThread, which moves the
 * connection in and releases the thread's wake_. generation_ separates activations:
 * RetireWaitingThreads increments it and wakes every parked thread without a connection. emptied_
 * is notified when count_ reaches zero.
 */
#include "http/TIdPeerThreadList.h"

#include <algorithm>
#include <chrono>

#include "http/TIdPeerThread.h"

namespace tolvex {

void TIdPeerThreadList::Link(TIdPeerThread& thread) {
    thread.prev_ = nullptr;
    thread.next_ = first_;
    if (first_ != nullptr) {
        first_->prev_ = &thread;
    }
    first_ = &thread;
    // Because of listed_, Unlink ignores a thread that is not in the list, so Remove may run twice
    // for one thread.
    thread.listed_ = true;
    ++count_;
}

void TIdPeerThreadList::Add(TIdPeerThread& thread) {
    std::lock_guard<std::mutex> guard(lock_);
    Link(thread);
}

void TIdPeerThreadList::Remove(TIdPeerThread& thread) {
    std::lock_guard<std::mutex> guard(lock_);
    Unlink(thread);
}

void TIdPeerThreadList::Unlink(TIdPeerThread& thread) {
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
    }
    thread.prev_ = thread.next_ = nullptr;
    thread.listed_ = false;
    if (--count_ == 0) {
        // Waiters recheck count_ under the lock through WaitUntilEmpty's predicate.
        emptied_.notify_all();
    }
}

std::size_t TIdPeerThreadList::Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

void TIdPeerThreadList::DisconnectAll() {
    // A listed thread still owns its connection: it unlists itself before freeing it.
    std::lock_guard<std::mutex> guard(lock_);
    for (TIdPeerThread* thread = first_; thread != nullptr; thread = thread->next_) {
        if (thread->PeerConnection) {
            thread->PeerConnection->DisconnectFromOtherThread();
        }
    }
}

bool TIdPeerThreadList::WaitUntilEmpty(int timeoutMs) {
    std::unique_lock<std::mutex> guard(lock_);
    // A negative time-out becomes 0, so the call only tests for emptiness.
    return emptied_.wait_for(guard, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                             [this] { return count_ == 0; });
}

unsigned TIdPeerThreadList::Generation() const {
    std::lock_guard<std::mutex> guard(lock_);
    return generation_;
}

bool TIdPeerThreadList::HandToWaitingThread(std::unique_ptr<TIdTCPServerConnection>& connection) {
    TIdPeerThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (waiting_.empty()) {
            return false;
        }
        // The most recently parked thread is taken first.
        thread = waiting_.back();
        waiting_.pop_back();
        thread->PeerConnection = std::move(connection);
        Link(*thread);
    }
    // Woken outside the lock, so that it does not wake only to wait for the lock.
    thread->wake_.release();
    return true;
}

bool TIdPeerThreadList::ReleaseAndWaitForConnection(TIdPeerThread& thread, unsigned generation) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        Unlink(thread);
        thread.PeerConnection.reset();
        // A thread of an older generation is not parked; it returns false and ends.
        if (generation != generation_) {
            return false;
        }
        waiting_.push_back(&thread);
    }
    if (thread.wake_.try_acquire_for(std::chrono::milliseconds(IdleKeepMs))) {
        // The connection was set by HandToWaitingThread; after a retirement it stays null.
        return thread.PeerConnection != nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto self = std::find(waiting_.begin(), waiting_.end(), &thread);
        // Still parked after the time-out means nobody will release wake_, so the thread leaves
        // the list and ends.
        if (self != waiting_.end()) {
            waiting_.erase(self);
            return false;
        }
    }
    // Taken off the list just now: the wake-up is on its way.
    thread.wake_.acquire();
    // Acquiring consumes that pending release, leaving the semaphore at zero for the thread's next
    // wait.
    return thread.PeerConnection != nullptr;
}

void TIdPeerThreadList::RetireWaitingThreads() {
    std::vector<TIdPeerThread*> retired;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++generation_;
        // The swap empties waiting_ under the lock. The releases happen outside it, with
        // PeerConnection left null, so each woken thread returns false.
        retired.swap(waiting_);
    }
    for (TIdPeerThread* thread : retired) {
        thread->wake_.release();
    }
}

}  // namespace tolvex
