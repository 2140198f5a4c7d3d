#include "http/TIdHTTPSessionCleanerThread.h"

#include <chrono>
#include <thread>

#include "http/IdExceptions.h"
#include "http/TIdHTTPSessionList.h"

namespace tolvex {

namespace {

constexpr auto CleanInterval = std::chrono::milliseconds(1000);
// The interval is slept in slices so that a server stop does not wait for a whole second.
constexpr auto SleepSlice = std::chrono::milliseconds(50);

}  // namespace

TIdHTTPSessionCleanerThread::TIdHTTPSessionCleanerThread(std::shared_ptr<TIdHTTPSessionList> sessions)
    : sessions_(std::move(sessions)) {
    if (!Launch(false)) {
        throw EIdException("Cannot start the session cleaner.");
    }
}

TIdHTTPSessionCleanerThread::~TIdHTTPSessionCleanerThread() { HaltAndWait(); }

void TIdHTTPSessionCleanerThread::Work() {
    for (auto slept = std::chrono::milliseconds(0); slept < CleanInterval && !IsHalted(); slept += SleepSlice) {
        std::this_thread::sleep_for(SleepSlice);
    }
    sessions_->PurgeSessions(IsHalted());
}

void TIdHTTPSessionCleanerThread::AfterWork() { sessions_->PurgeSessions(true); }

}  // namespace tolvex
