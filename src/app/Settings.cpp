#include "app/Settings.h"

#include "config/Options.h"

namespace tolvex::app {
namespace {

bool IsAbsoluteFolderPath(const std::string& path) { return !path.empty() && path.front() == '/'; }

Settings FromOptions(const config::OptionValues& options) {
    Settings settings;
    settings.Port = options.Port;
    settings.Icons = options.Icons == 2 ? IconSet::Linux : IconSet::Windows;
    settings.ShowMessages = options.Message == 1;
    settings.MessageSeconds = options.MessageTime;
    settings.MessageTransparency = options.MessageLayered;
    settings.NoIP = options.NoIP == 1;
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
    for (const SharedFolderRow& row : values.Folders) {
        if (!IsAbsoluteFolderPath(row.Path)) {
            return std::string("Pole „Ścieżka do folderu:” musi zawierać pełną ścieżkę zaczynającą się od „/”: „") +
                   row.Path + std::string("”.");
        }
    }
    return std::nullopt;
}

}  // namespace tolvex::app
