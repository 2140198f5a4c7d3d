#include "http/SessionCleanerThread.h"

#include <chrono>
#include <thread>

#include "http/Error.h"
#include "http/SessionList.h"

namespace tolvex::http {

namespace {

constexpr auto CleanInterval = std::chrono::milliseconds(1000);
// The interval is slept in slices so that a server stop does not wait for a whole second.
constexpr auto SleepSlice = std::chrono::milliseconds(50);

}  // namespace

SessionCleanerThread::SessionCleanerThread(std::shared_ptr<SessionList> sessions) : sessions_(std::move(sessions)) {
    if (!Launch(false)) {
        throw Error("Cannot start the session cleaner.");
    }
}

SessionCleanerThread::~SessionCleanerThread() { HaltAndWait(); }

void SessionCleanerThread::Work() {
    for (auto slept = std::chrono::milliseconds(0); slept < CleanInterval && !IsHalted(); slept += SleepSlice) {
        std::this_thread::sleep_for(SleepSlice);
    }
    sessions_->PurgeSessions(IsHalted());
}

void SessionCleanerThread::AfterWork() { sessions_->PurgeSessions(true); }

}  // namespace tolvex::http
