#pragma once

#include <string>

#include "main/ProgramOptions.h"

namespace tolvex::program {

// Runs the program without tray and windows until SIGINT or SIGTERM, which close it like
// "Zamknij". Messages go to stderr as "TITLE: TEXT", and so do the addresses at the start,
// with announcements on or off. Exit status: 0 after a signal and for a
// second instance; 1 when the server could not be started at launch.
//
// Blocks SIGINT and SIGTERM in the calling thread before any thread starts, so every thread
// the server starts inherits the mask and the signals wait for this thread's sigwait. Call it
// from the main thread before any other thread exists.
int RunHeadless(const ProgramOptions& options, const std::string& runtimeFolder);

}  // namespace tolvex::program
