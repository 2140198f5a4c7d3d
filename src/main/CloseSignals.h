#pragma once

#include <csignal>

namespace tolvex::program {

// SIGINT and SIGTERM close the program like "Zamknij". They are blocked in the calling
// thread, which must be the main thread before any other thread starts, so that every thread
// inherits the mask and the signals only arrive where the runner waits for them (sigwait, a
// signalfd). SIGPIPE is ignored: a client that goes away while its reply is sent must cost a
// write error, not the process. Returns the set of the two close signals.
sigset_t BlockCloseSignals();

}  // namespace tolvex::program
