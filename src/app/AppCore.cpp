#include "app/AppCore.h"

#include <exception>
#include <utility>

#include "app/AppTexts.h"
#include "app/LogRows.h"
#include "app/NoIPClient.h"
#include "config/Autostart.h"
#include "config/FolderListFile.h"
#include "config/Options.h"
#include "http/Error.h"
#include "http/Server.h"
#include "platform/AppFolderLayout.h"
#include "platform/FileError.h"
#include "platform/InstanceLock.h"
#include "platform/NetworkAddresses.h"
#include "request/RequestHandler.h"

namespace tolvex::app {

AppCore::AppCore(Setup setup, CoreEvents& events, NoIPClient& noIPClient)
    : context_(std::make_shared<AppRequestContext>(std::move(setup.AppFolder))),
      runtimeFolder_(std::move(setup.RuntimeFolder)),
      hasFirstRunWizard_(setup.HasFirstRunWizard),
      autostart_(std::move(setup.Autostart)),
      events_(events),
      noIPClient_(noIPClient),
      server_(std::make_unique<http::Server>()) {
    server_->ServerSoftware = "Tolvex Mirrowind (Brenwick)";
    server_->AutoStartSession = true;
    server_->OnRequest =
        request::RequestHandler::MakeRequestCallback(std::make_shared<const request::RequestHandler>(context_));
}

AppCore::~AppCore() = default;

std::string AppCore::ConfigPath() const {
    return platform::app_folder::InAppFolder(AppFolder(), platform::app_folder::kConfigFile);
}

std::string AppCore::FolderListPath() const {
    return platform::app_folder::InAppFolder(AppFolder(), platform::app_folder::kFolderListFile);
}

bool AppCore::ServerActive() const { return server_->Active(); }

int AppCore::ListeningPort() const {
    if (!server_->Active() || server_->Bindings.Count() == 0) {
        return 0;
    }
    return server_->Bindings[0].Port;
}

AppCore::StartResult AppCore::Start() {
    instanceLock_ = std::make_unique<platform::InstanceLock>(runtimeFolder_);
    if (instanceLock_->GetState() == platform::InstanceLock::State::HeldByOther) {
        return StartResult::SecondInstance;
    }
    // A lock file that cannot be opened leaves the program running as the only instance.

    if (hasFirstRunWizard_ && config::ReadOption(ConfigPath(), config::kOptionStart) == 0) {
        SetState(ServerState::FirstRun);
        events_.FirstRunWizardNeeded();
        return StartResult::WaitingForWizard;
    }
    StartNormally();
    return StartResult::Started;
}

void AppCore::FinishFirstRun() { config::WriteOption(ConfigPath(), config::kOptionStart.Name, 1); }

void AppCore::StartNormally() {
    if (state_ == ServerState::FirstRun) {
        SetState(ServerState::NotStarted);
    }
    events_.TrayIconChanged(TrayIconChange::Added);
    events_.TrayIconChanged(TrayIconChange::Updated);
    LoadSettings();
}

void AppCore::LoadSettings() {
    try {
        context_->ReplaceFolderList(config::LoadFolderList(FolderListPath()));
    } catch (const platform::FileError& error) {
        // Keys stay unread, nothing is launched or started; the tray icon stays as added.
        RaiseFailure(std::string(error.what()) + ".");
        SetState(ServerState::NotStarted);
        return;
    }

    settings_ = ReadSettingsFile(ConfigPath());
    settings_.Autostart = config::AutostartPresent(autostart_.ConfigHome);
    context_->SetIcons(static_cast<std::int32_t>(settings_.Icons));

    if (settings_.NoIP) {
        noIPClient_.Launch();
    }
    StartServer(false);
}

void AppCore::RaiseFailure(std::string text) {
    events_.MessageRaised({ApplicationTitle(), std::move(text), MessageKind::Failure});
}

bool AppCore::ActivateOrReport() {
    BindSettingsPort();
    try {
        server_->SetActive(true);
        return true;
    } catch (const http::CouldNotBindSocket&) {
        RaiseFailure(PortTakenText(server_->DefaultPort()));
    } catch (const std::exception& error) {
        RaiseFailure(error.what());
    }
    // It never started: the box says why, and no popup says it stopped.
    StopServer(true);
    return false;
}

void AppCore::StartServer(bool silent) {
    SetState(ServerState::Running);
    if (!ActivateOrReport()) {
        return;
    }
    events_.TrayIconChanged(TrayIconChange::Updated);
    if (!silent) {
        Announce(AnnouncementKind::ServerStarted);
    }
}

void AppCore::StopServer(bool silent) {
    SetState(ServerState::Stopped);
    server_->SetActive(false);
    events_.TrayIconChanged(TrayIconChange::Updated);
    if (!silent) {
        Announce(AnnouncementKind::ServerStopped);
    }
}

void AppCore::RestartServer() {
    server_->SetActive(false);
    if (!ActivateOrReport()) {
        return;
    }
    events_.TrayIconChanged(TrayIconChange::Updated);
    Announce(AnnouncementKind::ServerRestarted);
}

void AppCore::ToggleServer() {
    if (state_ == ServerState::Stopped) {
        StartServer(false);
    } else {
        StopServer(false);
    }
}

void AppCore::ShutDown() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (state_ != ServerState::Stopped) {
        StopServer(true);
    }
    if (NoIPClientEndsWithProgram()) {
        noIPClient_.Kill();
    }
    events_.TrayIconChanged(TrayIconChange::Removed);
    // Requests still under way keep their own snapshot.
    context_->ReplaceFolderList(config::FolderList());
}

void AppCore::Announce(AnnouncementKind kind) {
    if (!settings_.ShowMessages) {
        return;
    }
    Announcement announcement = MakeAnnouncement(kind);
    if (kind == AnnouncementKind::ServerStarted || kind == AnnouncementKind::ServerRestarted) {
        announcement.Address = VisitorAddress();
    }
    events_.Announced(announcement);
}

std::string AppCore::VisitorAddress() const {
    const int port = ListeningPort();
    return port == 0 ? std::string() : platform::VisitorUrl(platform::LocalNetworkAddresses(), port);
}

std::string AppCore::HttpsFingerprint() const { return std::string(); }

void AppCore::BindSettingsPort() {
    // A binding keeps the port it was made with (for port 0 the one the system chose, so a
    // restart keeps it); a port saved since replaces it.
    const std::int32_t port = settings_.Port;
    if (port == server_->DefaultPort()) {
        return;
    }
    server_->SetDefaultPort(port);
    for (std::size_t i = 0; i < server_->Bindings.Count(); ++i) {
        server_->Bindings[i].Port = port;
    }
}

SettingsValues AppCore::SettingsForEditing() const {
    SettingsValues values;
    values.Options = settings_;
    values.Options.Autostart = config::AutostartPresent(autostart_.ConfigHome);
    const auto folders = FolderListSnapshot();
    for (std::size_t k = 0; k < folders->RecordCount(); ++k) {
        values.Folders.push_back({folders->FullPath(k), folders->LinkName(k), folders->Login(k), folders->Password(k)});
    }
    return values;
}

void AppCore::ApplySettings(const SettingsValues& values) {
    if (auto refusal = CheckSettings(values)) {
        throw SettingsRefused(*refusal);
    }
    const Settings& wanted = values.Options;

    if (wanted.Autostart) {
        config::SetAutostart(autostart_.ExePath, autostart_.Arguments, autostart_.ConfigHome);
    } else {
        config::ClearAutostart(autostart_.ConfigHome);
    }

    // The NoIP in memory also tells whether the client was started: ending it ends every copy.
    if (settings_.NoIP != wanted.NoIP) {
        if (wanted.NoIP) {
            noIPClient_.Launch();
        } else {
            noIPClient_.Kill();
        }
        settings_.NoIP = wanted.NoIP;
    }

    // Memory follows the options only once the file holds them.
    WriteSettingsFile(ConfigPath(), wanted);
    context_->SetIcons(static_cast<std::int32_t>(wanted.Icons));
    settings_ = wanted;

    // Written first, then one swap: memory never holds folders the file lacks, the next
    // request sees the new shared folders, and a request under way keeps its own.
    config::FolderList folders;
    for (const SharedFolderRow& row : values.Folders) {
        folders.Append(config::MakeRecord(row.Path, row.LinkName, row.Login, row.Password));
    }
    config::SaveFolderList(FolderListPath(), folders);
    context_->ReplaceFolderList(std::move(folders));

    Announce(AnnouncementKind::SettingsSaved);
}

void AppCore::ClearAccessLog() {
    StopServer(true);
    EmptyAccessLog(AppFolder());
    // Also when the server was stopped before; a start that fails is reported as any start.
    StartServer(true);
}

bool AppCore::NoIPClientRunning() { return noIPClient_.Find(); }

void AppCore::OpenNoIPClient() {
    if (const auto missing = noIPClient_.MissingFile()) {
        RaiseFailure(NoIPClientMissingText(*missing));
        return;
    }
    if (noIPClient_.Find()) {
        // The client found running is ended with the program.
        noIPClientSeenRunning_ = true;
    } else {
        noIPClient_.Launch();
    }
}

void AppCore::SetState(ServerState state) {
    state_ = state;
    events_.ServerStateChanged(state);
}

}  // namespace tolvex::app
