#include "http/ConnectionThreadList.h"

#include <chrono>

#include "http/ConnectionThread.h"

namespace tolvex::http {

void ConnectionThreadList::Add(ConnectionThread& thread) {
    std::lock_guard<std::mutex> guard(lock_);
    thread.prev_ = nullptr;
    thread.next_ = first_;
    if (first_ != nullptr) {
        first_->prev_ = &thread;
    }
    first_ = &thread;
    thread.listed_ = true;
    ++count_;
}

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
    }
    thread.prev_ = thread.next_ = nullptr;
    thread.listed_ = false;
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
    return emptied_.wait_for(guard, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                             [this] { return count_ == 0; });
}

}  // namespace tolvex::http
