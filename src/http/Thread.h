#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include <pthread.h>

namespace tolvex::http {

// An engine thread: BeforeWork, Work repeated until halted, AfterWork. A detached thread
// deletes itself when its body ends; a joinable one is ended with HaltAndWait.
class Thread {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread() = default;

    // Starts the platform thread; stackSize 0 keeps the default. False when it could not be
    // created (the object then stays the caller's).
    bool Launch(bool detached, std::size_t stackSize = 0);
    void Halt() { halted_.store(true, std::memory_order_release); }
    bool IsHalted() const { return halted_.load(std::memory_order_acquire); }
    // Halt, then wait for a joinable thread's end.
    void HaltAndWait();

    std::string ExitError;  // text of the error that ended the loop

protected:
    virtual void BeforeWork() {}
    virtual void Work() = 0;
    virtual void AfterWork() {}

private:
    static void* Body(void* self);
    void Run();

    std::atomic<bool> halted_{false};
    bool detached_ = false;
    bool joinable_ = false;
    pthread_t handle_{};
};

}  // namespace tolvex::http
