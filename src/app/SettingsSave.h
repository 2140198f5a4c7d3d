#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvex::app {

class AppCore;

// One row of the settings dialog's shared-folder list (texts as the core keeps them).
struct SharedFolderRow {
    std::string Path;
    std::string LinkName;
    std::string Login;
    std::string Password;

    bool operator==(const SharedFolderRow&) const = default;
};

// Everything the settings dialog edits, as its controls hold it.
struct SettingsValues {
    bool Autostart = false;
    std::int32_t Port = 80;
    bool WindowsIcons = true;  // false: the "Linux" set
    bool Message = true;
    std::int32_t MessageTime = 2;
    std::int32_t MessageLayered = 0;  // 0: transparency off
    bool NoIP = false;
    std::vector<SharedFolderRow> Folders;

    bool operator==(const SettingsValues&) const = default;
};

// What the autostart entry runs, and where it lives ("" = the desktop's own config home).
struct AutostartEntry {
    std::string ExePath;  // native path
    std::vector<std::string> Arguments;
    std::string ConfigHome;
};

// A value the dialog refuses before anything is written; the message names the field.
class SettingsRefused : public std::runtime_error {
public:
    explicit SettingsRefused(const std::string& message) : std::runtime_error(message) {}
};

// The values the dialog opens with: the settings in memory and the published folder list,
// never the files; the autostart box from the entry in configHome.
SettingsValues CurrentSettings(AppCore& core, const std::string& configHome = "");

// The defaults "Domyślne" puts back: the options as shipped (port 8080), the autostart box
// and the shared folders left as they are.
SettingsValues DefaultSettings(const SettingsValues& current);

// The first value out of range (port outside 1..65535, negative display time, a folder path
// that is not absolute), as the message shown for it; nullopt when all may be saved.
std::optional<std::string> CheckSettings(const SettingsValues& values);

// Saves in this order, each step taking effect at once: the autostart entry, the No-IP client
// started or ended (judged against the NoIP in memory), the options one by one into
// config.conf and memory (the port also handed to the server as its default port), the new
// folder list published to the request threads and written to httpd.addr.conf, and the
// "saved" announcement when popups are on. Stops at the first failure by throwing its error
// ("Unable to write to ...", "Cannot create file ...", "Failed to set data for ..."); the steps
// before it stay done. Refused values throw SettingsRefused before anything is written.
void SaveSettings(AppCore& core, const SettingsValues& values, const AutostartEntry& autostart);

// "Ustawienia zostały zapisane!"
const std::string& SettingsSavedText();

}  // namespace tolvex::app
