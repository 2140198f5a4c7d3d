/*
 * Maps Settings to and from the option values of config.conf, reads and writes that file, builds
 * the shipped defaults and checks a dialog's values before saving. FromOptions and ToOptions are
 * the single place where each option and its field meet. CheckSettings first checks ranges by
 * converting the values with ToOptions, so config's table decides them. It then applies the HTTPS
 * rules and the folder rule, and returns only the first refusal's message.
 */
#include "app/Settings.h"

#include <algorithm>
#include <string_view>

#include "app/AppTexts.h"
#include "config/Options.h"

namespace tolvex::app {
namespace {

// Only the leading '/' is checked; the rest of the path is taken as it is.
bool IsAbsoluteFolderPath(const std::string& path) { return !path.empty() && path.front() == '/'; }

// A host name of the DNS: labels of letters, digits and "-", none empty, at least two.
bool IsDomainName(std::string_view name) {
    // A name without a dot is refused here, which is what makes at least two labels.
    if (name.empty() || name.size() > 253 || name.find('.') == std::string_view::npos) {
        return false;
    }
    std::size_t label = 0;
    for (const char c : name) {
        if (c == '.') {
            // A leading dot or two dots in a row ("a..b") leave an empty label.
            if (label == 0) {
                return false;
            }
            label = 0;
            continue;
        }
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        // The label length is counted per character, so the 64th character of one label refuses
        // the name.
        if (!allowed || ++label > 63) {
            return false;
        }
    }
    // A trailing dot ("host.example.") ends with an empty label and is refused.
    return label != 0;
}

bool HasBlankOrControl(std::string_view text) {
    // The unsigned cast keeps bytes of 128 and above (UTF-8) allowed; space, tab and control bytes
    // are refused.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

std::optional<std::string> CheckHttps(const HttpsSettings& https, std::int32_t httpPort) {
    // With HTTPS off, none of its fields are checked, so stale paths or a stale domain may stay
    // saved.
    if (!https.On()) {
        return std::nullopt;
    }
    if (https.Port == httpPort) {
        return std::string("Port HTTPS musi być inny niż port HTTP.");
    }
    // A generated certificate needs no fields; files need two absolute paths.
    if (https.Source == CertificateSource::Files) {
        if (!IsAbsoluteFolderPath(https.CertificateFile)) {
            return std::string("Pole „Plik certyfikatu:” musi zawierać pełną ścieżkę zaczynającą się od „/”.");
        }
        if (!IsAbsoluteFolderPath(https.KeyFile)) {
            return std::string("Pole „Plik klucza:” musi zawierać pełną ścieżkę zaczynającą się od „/”.");
        }
    }
    if (https.Source == CertificateSource::Acme) {
        if (!IsDomainName(https.AcmeDomain)) {
            return std::string("Pole „Domena:” musi zawierać nazwę domeny, np. „mojadomena.ddns.net”.");
        }
        if (!https.AcmeDirectory.starts_with("https://") || HasBlankOrControl(https.AcmeDirectory)) {
            return std::string("Pole „Adres katalogu ACME:” musi zawierać adres zaczynający się od „https://”.");
        }
        // The e-mail is optional; when given, it needs an '@' and no blanks.
        if (!https.AcmeEmail.empty() &&
            (https.AcmeEmail.find('@') == std::string::npos || HasBlankOrControl(https.AcmeEmail))) {
            return std::string("Pole „E-mail:” musi zawierać adres e-mail albo pozostać puste.");
        }
    }
    return std::nullopt;
}

using config::OptionId;

// Where each option of config.conf lives in Settings, both ways.
Settings FromOptions(const config::OptionValues& options) {
    // Autostart is not an option of config.conf, so it stays false here.
    Settings settings;
    settings.Port = options.Number(OptionId::Port);
    // Only 2 selects the Linux set; any other number gives Windows.
    settings.Icons = options.Number(OptionId::Icons) == 2 ? IconSet::Linux : IconSet::Windows;
    settings.ShowMessages = options.Flag(OptionId::Message);
    settings.MessageSeconds = options.Number(OptionId::MessageTime);
    settings.MessageTransparency = options.Number(OptionId::MessageLayered);
    settings.NoIP = options.Flag(OptionId::NoIP);
    settings.RouterPorts = options.Flag(OptionId::RouterPorts);
    HttpsSettings& https = settings.Https;
    https.Port = options.Number(OptionId::HttpsPort);
    const std::int32_t source = options.Number(OptionId::HttpsCert);
    // 1 means files and 2 means ACME; any other number falls back to a generated certificate.
    https.Source = source == 1 ? CertificateSource::Files : source == 2 ? CertificateSource::Acme : CertificateSource::Generated;
    https.CertificateFile = options.Text(OptionId::HttpsCertFile);
    https.KeyFile = options.Text(OptionId::HttpsKeyFile);
    https.AcmeDomain = options.Text(OptionId::AcmeDomain);
    https.AcmeDirectory = options.Text(OptionId::AcmeDirectory);
    https.AcmeEmail = options.Text(OptionId::AcmeEmail);
    https.LoginsOnly = options.Flag(OptionId::HttpsLoginsOnly);
    https.RedirectAll = options.Flag(OptionId::HttpsRedirectAll);
    return settings;
}

// Autostart is not written, as no option holds it.
config::OptionValues ToOptions(const Settings& settings) {
    config::OptionValues options;
    options.SetNumber(OptionId::Port, settings.Port);
    options.SetNumber(OptionId::Icons, static_cast<std::int32_t>(settings.Icons));
    options.SetFlag(OptionId::Message, settings.ShowMessages);
    options.SetNumber(OptionId::MessageTime, settings.MessageSeconds);
    options.SetNumber(OptionId::MessageLayered, settings.MessageTransparency);
    options.SetFlag(OptionId::NoIP, settings.NoIP);
    options.SetFlag(OptionId::RouterPorts, settings.RouterPorts);
    const HttpsSettings& https = settings.Https;
    options.SetNumber(OptionId::HttpsPort, https.Port);
    // The enum's number is written. FromOptions reads it back as the same source only if Files and
    // Acme are 1 and 2.
    options.SetNumber(OptionId::HttpsCert, static_cast<std::int32_t>(https.Source));
    options.SetText(OptionId::HttpsCertFile, https.CertificateFile);
    options.SetText(OptionId::HttpsKeyFile, https.KeyFile);
    options.SetText(OptionId::AcmeDomain, https.AcmeDomain);
    options.SetText(OptionId::AcmeDirectory, https.AcmeDirectory);
    options.SetText(OptionId::AcmeEmail, https.AcmeEmail);
    options.SetFlag(OptionId::HttpsLoginsOnly, https.LoginsOnly);
    options.SetFlag(OptionId::HttpsRedirectAll, https.RedirectAll);
    return options;
}

}  // namespace

Settings ReadSettingsFile(const std::string& configPath) { return FromOptions(config::ReadAllOptions(configPath)); }

void WriteSettingsFile(const std::string& configPath, const Settings& settings) {
    config::SaveOptions(configPath, ToOptions(settings));
}

SettingsValues DefaultSettings(const SettingsValues& current) {
    // Every option except Port keeps what an OptionValues holds when never set.
    config::OptionValues shipped;
    // The port the program ships with: 80 needs root on this system.
    shipped.SetNumber(OptionId::Port, 8080);
    SettingsValues values;
    values.Options = FromOptions(shipped);
    values.Options.Autostart = current.Options.Autostart;
    values.Folders = current.Folders;
    return values;
}

std::optional<std::string> CheckSettings(const SettingsValues& values) {
    // A range refusal comes before any HTTPS or folder refusal.
    if (const auto outOfRange = config::FirstOutOfRange(ToOptions(values.Options))) {
        return OptionOutOfRangeText(*outOfRange);
    }
    if (auto refusal = CheckHttps(values.Options.Https, values.Options.Port)) {
        return refusal;
    }
    // Only the path of a folder row is checked; link name, login and password may be anything.
    for (const SharedFolderRow& row : values.Folders) {
        if (!IsAbsoluteFolderPath(row.Path)) {
            return std::string("Pole „Ścieżka do folderu:” musi zawierać pełną ścieżkę zaczynającą się od „/”: „") +
                   row.Path + std::string("”.");
        }
    }
    return std::nullopt;
}

}  // namespace tolvex::app
