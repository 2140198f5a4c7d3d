#pragma once

#include <memory>

#include "http/TIdThread.h"

namespace tolvex {

class TIdHTTPSessionList;

// Ends stale sessions about once a second while the server is active with sessions on, and
// every session when it is halted. Running from construction; the destructor halts and joins.
class TIdHTTPSessionCleanerThread : public TIdThread {
public:
    // Throws EIdException when the thread cannot be started.
    explicit TIdHTTPSessionCleanerThread(std::shared_ptr<TIdHTTPSessionList> sessions);
    ~TIdHTTPSessionCleanerThread() override;

protected:
    void Work() override;
    void AfterWork() override;

private:
    std::shared_ptr<TIdHTTPSessionList> sessions_;
};

}  // namespace tolvex
