/*
 * Fills the settings dialog from the running core, supplies the shipped defaults, checks the
 * values and saves them. SaveSettings refuses bad values before doing anything. It then sets the
 * autostart entry and starts or ends the No-IP client. Each option is written to config.conf and
 * then applied in memory. Last, the folder list is published and saved, and the saved text is
 * announced. A step that throws leaves the earlier steps done.
 */
#include "app/SettingsSave.h"

#include "app/AppCore.h"
#include "app/NoIPClient.h"
#include "config/Autostart.h"
#include "config/FolderList.h"
#include "config/FolderListFile.h"
#include "config/Options.h"

namespace tolvex::app {
namespace {

bool IsAbsoluteFolderPath(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace

const std::string& SettingsSavedText() {
    // Built once on first use and returned by reference.
    static const std::string text = std::string("Ustawienia zostały zapisane!");
    return text;
}

SettingsValues CurrentSettings(AppCore& core, const std::string& configHome) {
    SettingsValues values;
    // The autostart box comes from the entry on disk, not from memory.
    values.Autostart = config::AutostartPresent(configHome);
    values.Port = core.Server().DefaultPort();
    // Only 1 is the Windows set; any other value shows as Linux.
    values.WindowsIcons = core.Icons() == 1;
    values.Message = core.Message != 0;
    values.MessageTime = core.MessageTime;
    values.MessageLayered = core.MessageLayered;
    values.NoIP = core.NoIP != 0;
    // All rows are read from the same snapshot, even if the list is replaced while they are read.
    const auto folders = core.FolderListSnapshot();
    for (std::size_t k = 0; k < folders->RecordCount(); ++k) {
        values.Folders.push_back(
            {folders->FullPath(k), folders->LinkName(k), folders->Login(k), folders->Password(k)});
    }
    return values;
}

SettingsValues DefaultSettings(const SettingsValues& current) {
    SettingsValues values;
    values.Autostart = current.Autostart;
    // The port the program ships with: 80 needs root on this system.
    values.Port = 8080;
    // Apart from the port, each default is the Default of the option's table row.
    values.WindowsIcons = config::kOptionIcons.Default == 1;
    values.Message = config::kOptionMessage.Default != 0;
    values.MessageTime = config::kOptionMessageTime.Default;
    values.MessageLayered = config::kOptionMessageLayered.Default;
    values.NoIP = config::kOptionNoIP.Default != 0;
    values.Folders = current.Folders;
    return values;
}

std::optional<std::string> CheckSettings(const SettingsValues& values) {
    if (values.Port < 1 || values.Port > 65535) {
        return std::string("Pole „Port:” musi zawierać liczbę od 1 do 65535.");
    }
    if (values.MessageTime < 0) {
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

void SaveSettings(AppCore& core, const SettingsValues& values, const AutostartEntry& autostart) {
    // A refusal throws before the autostart entry or any file is touched.
    if (auto refusal = CheckSettings(values)) {
        throw SettingsRefused(*refusal);
    }

    if (values.Autostart) {
        config::SetAutostart(autostart.ExePath, autostart.Arguments, autostart.ConfigHome);
    } else {
        config::ClearAutostart(autostart.ConfigHome);
    }

    // The NoIP in memory also tells whether the client was started: ending it ends every copy.
    if (core.NoIP == 1 && !values.NoIP) {
        core.NoIPProcess().Kill();
        core.NoIP = 0;
    } else if (core.NoIP == 0 && values.NoIP) {
        core.NoIPProcess().Launch();
        core.NoIP = 1;
    }

    // Memory follows each key only once the file holds it.
    const std::string configPath = core.ConfigPath();
    config::WriteOption(configPath, config::kOptionPort.Name, values.Port);
    core.Server().SetDefaultPort(values.Port);
    // 1 is the Windows set and 2 the Linux set, the same numbers ReadSettingsFile reads.
    const std::int32_t icons = values.WindowsIcons ? 1 : 2;
    config::WriteOption(configPath, config::kOptionIcons.Name, icons);
    core.SetIcons(icons);
    const std::int32_t message = values.Message ? 1 : 0;
    config::WriteOption(configPath, config::kOptionMessage.Name, message);
    core.Message = message;
    config::WriteOption(configPath, config::kOptionMessageTime.Name, values.MessageTime);
    core.MessageTime = values.MessageTime;
    config::WriteOption(configPath, config::kOptionMessageLayered.Name, values.MessageLayered);
    core.MessageLayered = values.MessageLayered;
    const std::int32_t noIP = values.NoIP ? 1 : 0;
    config::WriteOption(configPath, config::kOptionNoIP.Name, noIP);
    // Set again after the start or stop above, now from the saved value.
    core.NoIP = noIP;

    // One swap: the next request sees the new shared folders, a request under way keeps its own.
    config::FolderList folders;
    for (const SharedFolderRow& row : values.Folders) {
        folders.Append(config::MakeRecord(row.Path, row.LinkName, row.Login, row.Password));
    }
    // The list is published before it is written. If SaveFolderList throws, the request threads
    // already use the new list.
    core.ReplaceFolderList(folders);
    config::SaveFolderList(core.FolderListPath(), folders);

    // This tests the Message value just saved, so turning popups on announces this save.
    if (core.Message == 1) {
        core.Announce(SettingsSavedText());
    }
}

}  // namespace tolvex::app
