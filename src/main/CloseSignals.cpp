/*
 * Blocks SIGINT and SIGTERM in the calling thread's mask, ignores SIGPIPE for the whole process,
 * and returns the blocked set for later waiting.
 */
#include "main/CloseSignals.h"

#include <pthread.h>

namespace tolvex::program {

sigset_t BlockCloseSignals() {
    sigset_t closeSignals;
    sigemptyset(&closeSignals);
    sigaddset(&closeSignals, SIGINT);
    sigaddset(&closeSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &closeSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return closeSignals;
}

}  // namespace tolvex::program
