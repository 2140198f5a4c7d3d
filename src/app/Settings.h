#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "certs/HttpsSettings.h"
#include "config/Options.h"

namespace tolvex::app {

// The icon set of listings: htdocs/icons or htdocs/icons2.
enum class IconSet : std::int32_t { Windows = 1, Linux = 2 };

using certs::CertificateSource;
using certs::HttpsSettings;

// The program's options as the core keeps them. config.conf holds all of them but Autostart,
// which is the desktop's autostart entry. A value-initialised Settings is what the core holds
// before it has read anything: no popups, no No-IP client.
struct Settings {
    std::int32_t Port = 80;
    IconSet Icons = IconSet::Windows;
    bool ShowMessages = false;             // popups at start, stop, restart and save
    std::int32_t MessageSeconds = 0;       // how long a popup rests; 0 (or less): until closed
    std::int32_t MessageTransparency = 0;  // 0: opaque; else 255 minus the low byte, out of 255
    bool NoIP = false;                     // the No-IP client starts with the program
    bool RouterPorts = false;              // the router forwards the ports to this machine
    bool Autostart = false;
    HttpsSettings Https;

    bool operator==(const Settings&) const = default;
};

// One row of the shared-folder list as the settings dialog edits it.
struct SharedFolderRow {
    std::string Path;
    std::string LinkName;
    std::string Login;
    std::string Password;

    bool operator==(const SharedFolderRow&) const = default;
};

// Everything the settings dialog edits: the options and the shared folders.
struct SettingsValues {
    Settings Options;
    std::vector<SharedFolderRow> Folders;

    bool operator==(const SettingsValues&) const = default;
};

// What the autostart entry runs, and where it lives ("" = the desktop's own config home).
struct AutostartEntry {
    std::string ExePath;  // native path
    std::vector<std::string> Arguments;
    std::string ConfigHome;
};

// A value refused before anything is written; the message names the field.
class SettingsRefused : public std::runtime_error {
public:
    explicit SettingsRefused(const std::string& message) : std::runtime_error(message) {}
};

// The options of config.conf at configPath, read at once (Autostart stays false). Values out
// of their range are read for what they mean: any Icons but 2 is the "Windows" set, any
// Message or NoIP but 1 is off.
Settings ReadSettingsFile(const std::string& configPath);

// Writes every option of config.conf in one replacement of the file, so a failure leaves the
// old file whole. Throws FileError "Unable to write to <configPath>".
void WriteSettingsFile(const std::string& configPath, const Settings& settings);

// The defaults "Domyślne" puts back: the options as shipped (port 8080), the autostart box
// and the shared folders left as they are.
SettingsValues DefaultSettings(const SettingsValues& current);

// The first value refused (an option outside the range of its row of config's table: port
// outside 1..65535, negative display time, HTTPS port outside 0..65535; then an HTTPS port equal
// to the HTTP one, a certificate source without what it needs, a folder path that is not
// absolute), as the message shown for it; nullopt when all may be saved.
std::optional<std::string> CheckSettings(const SettingsValues& values);

}  // namespace tolvex::app
