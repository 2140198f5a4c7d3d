#include "app/Settings.h"

#include <algorithm>
#include <string_view>

#include "config/Options.h"

namespace tolvex::app {
namespace {

bool IsAbsoluteFolderPath(const std::string& path) { return !path.empty() && path.front() == '/'; }

// A host name of the DNS: labels of letters, digits and "-", none empty, at least two.
bool IsDomainName(std::string_view name) {
    if (name.empty() || name.size() > 253 || name.find('.') == std::string_view::npos) {
        return false;
    }
    std::size_t label = 0;
    for (const char c : name) {
        if (c == '.') {
            if (label == 0) {
                return false;
            }
            label = 0;
            continue;
        }
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!allowed || ++label > 63) {
            return false;
        }
    }
    return label != 0;
}

bool HasBlankOrControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

std::optional<std::string> CheckHttps(const HttpsSettings& https, std::int32_t httpPort) {
    if (https.Port < 0 || https.Port > 65535) {
        return std::string("Pole „Port HTTPS:” musi zawierać liczbę od 1 do 65535 (0 wyłącza HTTPS).");
    }
    if (!https.On()) {
        return std::nullopt;
    }
    if (https.Port == httpPort) {
        return std::string("Port HTTPS musi być inny niż port HTTP.");
    }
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
        if (!https.AcmeEmail.empty() &&
            (https.AcmeEmail.find('@') == std::string::npos || HasBlankOrControl(https.AcmeEmail))) {
            return std::string("Pole „E-mail:” musi zawierać adres e-mail albo pozostać puste.");
        }
    }
    return std::nullopt;
}

Settings FromOptions(const config::OptionValues& options) {
    Settings settings;
    settings.Port = options.Port;
    settings.Icons = options.Icons == 2 ? IconSet::Linux : IconSet::Windows;
    settings.ShowMessages = options.Message == 1;
    settings.MessageSeconds = options.MessageTime;
    settings.MessageTransparency = options.MessageLayered;
    settings.NoIP = options.NoIP == 1;
    HttpsSettings& https = settings.Https;
    https.Port = options.HttpsPort;
    https.Source = options.HttpsCert == 1   ? CertificateSource::Files
                   : options.HttpsCert == 2 ? CertificateSource::Acme
                                            : CertificateSource::Generated;
    https.CertificateFile = options.HttpsCertFile;
    https.KeyFile = options.HttpsKeyFile;
    https.AcmeDomain = options.AcmeDomain;
    https.AcmeDirectory = options.AcmeDirectory;
    https.AcmeEmail = options.AcmeEmail;
    https.LoginsOnly = options.HttpsLoginsOnly != 0;
    https.RedirectAll = options.HttpsRedirectAll == 1;
    settings.RouterPorts = options.RouterPorts == 1;
    return settings;
}

}  // namespace

Settings ReadSettingsFile(const std::string& configPath) { return FromOptions(config::ReadAllOptions(configPath)); }

void WriteSettingsFile(const std::string& configPath, const Settings& settings) {
    const config::OptionEntry entries[] = {
        {config::kOptionPort.Name, settings.Port},
        {config::kOptionIcons.Name, static_cast<std::int32_t>(settings.Icons)},
        {config::kOptionMessage.Name, settings.ShowMessages ? 1 : 0},
        {config::kOptionMessageTime.Name, settings.MessageSeconds},
        {config::kOptionMessageLayered.Name, settings.MessageTransparency},
        {config::kOptionNoIP.Name, settings.NoIP ? 1 : 0},
        {config::kOptionHttpsPort.Name, settings.Https.Port},
        {config::kOptionHttpsCert.Name, static_cast<std::int32_t>(settings.Https.Source)},
        {config::kOptionHttpsCertFile.Name, settings.Https.CertificateFile},
        {config::kOptionHttpsKeyFile.Name, settings.Https.KeyFile},
        {config::kOptionAcmeDomain.Name, settings.Https.AcmeDomain},
        {config::kOptionAcmeDirectory.Name, settings.Https.AcmeDirectory},
        {config::kOptionAcmeEmail.Name, settings.Https.AcmeEmail},
        {config::kOptionHttpsLoginsOnly.Name, settings.Https.LoginsOnly ? 1 : 0},
        {config::kOptionHttpsRedirectAll.Name, settings.Https.RedirectAll ? 1 : 0},
        {config::kOptionRouterPorts.Name, settings.RouterPorts ? 1 : 0},
    };
    config::WriteOptions(configPath, entries);
}

SettingsValues DefaultSettings(const SettingsValues& current) {
    config::OptionValues shipped;
    // The port the program ships with: 80 needs root on this system.
    shipped.Port = 8080;
    SettingsValues values;
    values.Options = FromOptions(shipped);
    values.Options.Autostart = current.Options.Autostart;
    values.Folders = current.Folders;
    return values;
}

std::optional<std::string> CheckSettings(const SettingsValues& values) {
    if (values.Options.Port < 1 || values.Options.Port > 65535) {
        return std::string("Pole „Port:” musi zawierać liczbę od 1 do 65535.");
    }
    if (values.Options.MessageSeconds < 0) {
        return std::string("Pole „Czas wyświetlania informacji (w sekundach):” nie może zawierać liczby ujemnej.");
    }
    if (auto refusal = CheckHttps(values.Options.Https, values.Options.Port)) {
        return refusal;
    }
    for (const SharedFolderRow& row : values.Folders) {
        if (!IsAbsoluteFolderPath(row.Path)) {
            return std::string("Pole „Ścieżka do folderu:” musi zawierać pełną ścieżkę zaczynającą się od „/”: „") +
                   row.Path + std::string("”.");
        }
    }
    return std::nullopt;
}

}  // namespace tolvex::app
