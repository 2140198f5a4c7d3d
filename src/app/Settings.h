#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/Options.h"

namespace tolvex::app {

// The icon set of listings: htdocs/icons or htdocs/icons2.
enum class IconSet : std::int32_t { Windows = 1, Linux = 2 };

// Where the certificate of the HTTPS port comes from.
enum class CertificateSource : std::int32_t { Generated = 0, Files = 1, Acme = 2 };

// The HTTPS port and its certificate. Port 0: no HTTPS.
struct HttpsSettings {
    std::int32_t Port = 0;
    CertificateSource Source = CertificateSource::Generated;
    std::string CertificateFile;  // PEM chain, leaf first (Source Files)
    std::string KeyFile;          // PEM private key (Source Files)
    std::string AcmeDomain;
    std::string AcmeDirectory{config::kOptionAcmeDirectory.Default};  // the ACME authority's directory
    std::string AcmeEmail;                                            // "" or the account's contact address
    // A protected folder asked for over plain HTTP is sent to HTTPS (its login never crosses
    // the network readable); RedirectAll sends every plain request there.
    bool LoginsOnly = true;
    bool RedirectAll = false;

    bool On() const { return Port != 0; }
    bool operator==(const HttpsSettings&) const = default;
};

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
    bool Autostart = false;
    bool RouterPorts = false;  // the home router forwards the ports here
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

// The first value out of range (port outside 1..65535, negative display time, a folder path
// that is not absolute, an HTTPS port out of range or equal to the HTTP one, a certificate
// source without what it needs), as the message shown for it; nullopt when all may be saved.
std::optional<std::string> CheckSettings(const SettingsValues& values);

}  // namespace tolvex::app
