#pragma once

#include <memory>

#include "http/Thread.h"

namespace tolvex::http {

class SessionList;

// Ends stale sessions about once a second while the server is active with sessions on, and
// every session when it is halted. Running from construction; the destructor halts and joins.
class SessionCleanerThread : public Thread {
public:
    // Throws Error when the thread cannot be started.
    explicit SessionCleanerThread(std::shared_ptr<SessionList> sessions);
    ~SessionCleanerThread() override;

protected:
    void Work() override;
    void AfterWork() override;

private:
    std::shared_ptr<SessionList> sessions_;
};

}  // namespace tolvex::http
