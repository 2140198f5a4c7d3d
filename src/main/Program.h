#pragma once

#include "main/ProgramOptions.h"

namespace tolvex::program {

// The program after its options are resolved: headless when asked or when no display is
// there to show a tray icon on, the desktop otherwise. Returns the exit status.
int RunProgram(const ProgramOptions& options);

// True when DISPLAY or WAYLAND_DISPLAY names a display.
bool HasDisplay();

}  // namespace tolvex::program
