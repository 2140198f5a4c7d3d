#pragma once

#include <string>

namespace tolvex {

// The application core's own texts, as Windows-1250 bytes like every 8-bit text of the
// program; whoever shows them converts them for the desktop or the terminal.

// "Tolvex Mirrowind": the application title, caption of every error box.
const std::string& ApplicationTitle();

// "Serwer WWW został uruchomiony!"
const std::string& ServerStartedText();
// "Serwer został zatrzymany!"
const std::string& ServerStoppedText();
// "Serwer został zrestartowany!"
const std::string& ServerRestartedText();

// The three lines (joined by single line feeds) shown to a second instance.
const std::string& AlreadyRunningText();

// Captions of the start/stop item, which double as the program's running flag.
inline constexpr const char* kCaptionStop = "&Stop";
inline constexpr const char* kCaptionStart = "&Start";

}  // namespace tolvex
