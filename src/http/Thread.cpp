#include "http/Thread.h"

#include <csignal>
#include <exception>

namespace tolvex::http {

bool Thread::Launch(bool detached, std::size_t stackSize) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return false;
    }
    if (stackSize > 0) {
        pthread_attr_setstacksize(&attributes, stackSize);
    }
    pthread_attr_setdetachstate(&attributes, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
    // A detached thread may end and delete this object before pthread_create returns: nothing
    // of it is touched afterwards.
    detached_ = detached;
    joinable_ = !detached;
    pthread_t handle{};
    int result = pthread_create(&handle, &attributes, &Thread::Body, this);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        joinable_ = false;
        return false;
    }
    if (!detached) {
        handle_ = handle;
    }
    return true;
}

void Thread::HaltAndWait() {
    Halt();
    if (joinable_) {
        pthread_join(handle_, nullptr);
        joinable_ = false;
    }
}

void* Thread::Body(void* self) {
    // A peer that vanished while a file is sent by sendfile() must give EPIPE, not end the
    // process; send() itself never raises the signal.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    auto* thread = static_cast<Thread*>(self);
    bool deleteSelf = thread->detached_;
    thread->Run();
    if (deleteSelf) {
        delete thread;
    }
    return nullptr;
}

void Thread::Run() {
    try {
        BeforeWork();
        while (!IsHalted()) {
            Work();
        }
    } catch (const std::exception& error) {
        ExitError = error.what();
        Halt();
    } catch (...) {
        ExitError = "Unknown error.";
        Halt();
    }
    try {
        AfterWork();
    } catch (...) {
        // Nothing is shown or logged from a connection thread.
    }
}

}  // namespace tolvex::http
