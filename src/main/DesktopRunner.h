#pragma once

#include <string>

#include "main/ProgramOptions.h"

namespace tolvex::program {

// Runs the program with its tray icon until "Zamknij", SIGINT or SIGTERM (a session ending),
// each of which closes it the same way. Exit status 0, also for a second instance once its
// box has been answered; an error escaping the start throws.
//
// Blocks SIGINT and SIGTERM before any thread starts (they arrive through a descriptor the
// event loop watches). Call it from the main thread before any other thread exists.
int RunDesktop(const ProgramOptions& options, const std::string& runtimeFolder);

}  // namespace tolvex::program
