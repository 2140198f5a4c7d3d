#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvex::config {

// Starting with the desktop session: an XDG autostart entry
// <config home>/autostart/TolvexMirrowind.desktop whose Exec= runs the program.
// configHome is a native (UTF-8) folder; "" means $XDG_CONFIG_HOME, else ~/.config.

inline constexpr std::string_view kAutostartName = "TolvexMirrowind";

std::string DefaultConfigHome();

// True when the entry exists with a non-empty Exec= line, whatever it runs.
bool AutostartPresent(const std::string& configHome = "");

// Writes the entry running exePath (native path) with the given arguments, creating the
// autostart folder when missing. Throws FileError "Failed to set data for 'TolvexMirrowind'".
void SetAutostart(std::string_view exePath, const std::vector<std::string>& arguments = {},
                  const std::string& configHome = "");

// Removes the entry; a missing entry or a failure is silent.
void ClearAutostart(const std::string& configHome = "");

}  // namespace tolvex::config
