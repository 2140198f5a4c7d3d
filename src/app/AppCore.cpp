#include "app/AppCore.h"

#include <exception>
#include <utility>

#include "app/AppTexts.h"
#include "app/NoIPClient.h"
#include "config/FolderListFile.h"
#include "config/Options.h"
#include "http/TIdMimeTable.h"
#include "platform/FileError.h"
#include "platform/InstanceLock.h"
#include "request/RequestHandler.h"

namespace tolvex {

AppCore::AppCore(Setup setup, AppPresenter& presenter, NoIPClient& noIPClient)
    : context_(std::make_shared<AppRequestContext>(std::move(setup.AppFolder))),
      runtimeFolder_(std::move(setup.RuntimeFolder)),
      presenter_(presenter),
      noIPClient_(noIPClient),
      httpServer_(std::make_unique<TIdHTTPServer>()) {
    httpServer_->ServerSoftware = "Tolvex Mirrowind (Brenwick)";
    httpServer_->AutoStartSession = true;
    httpServer_->OnCommandGet =
        RequestHandler::CommandGetEvent(std::make_shared<const RequestHandler>(context_));
}

AppCore::~AppCore() = default;

std::string AppCore::ConfigPath() const { return AppFolder() + "/conf/config.conf"; }

std::string AppCore::FolderListPath() const { return AppFolder() + "/conf/httpd.addr.conf"; }

const char* AppCore::StartStopCaption() const {
    return state_ == ServerState::Stopped ? kCaptionStart : kCaptionStop;
}

int AppCore::ListeningPort() const {
    if (!httpServer_->Active() || httpServer_->Bindings.Count() == 0) {
        return 0;
    }
    return httpServer_->Bindings[0].Port;
}

AppCore::CreateResult AppCore::FormCreate() {
    // The table exists, empty, before anything else; it fills itself at the first lookup and
    // lives until the process ends, since requests that outlive a close may still ask it.
    GlobalMimeTable();
    instanceLock_ = std::make_unique<InstanceLock>(runtimeFolder_);
    if (instanceLock_->GetState() == InstanceLock::State::HeldByOther) {
        presenter_.ShowMessageBox(ApplicationTitle(), AlreadyRunningText(), MessageIcon::Information);
        return CreateResult::SecondInstance;
    }
    // A lock file that cannot be opened leaves the program running as the only instance.

    if (ReadOption(ConfigPath(), kOptionStart) == 0 && presenter_.OpenFirstRunWizard()) {
        SetState(ServerState::FirstRun);
        return CreateResult::WizardOpened;
    }
    StartNormally();
    return CreateResult::Started;
}

void AppCore::StartNormally() {
    if (state_ == ServerState::FirstRun) {
        SetState(ServerState::NotStarted);
    }
    presenter_.NotifyTray(TrayAction::Add);
    presenter_.NotifyTray(TrayAction::Modify);
    LoadSettings();
}

void AppCore::LoadSettings() {
    try {
        context_->ReplaceFolderList(LoadFolderList(FolderListPath()));
    } catch (const FileError& error) {
        // Keys stay unread, nothing is launched or started; the tray icon stays as added.
        presenter_.ShowMessageBox(ApplicationTitle(), std::string(error.what()) + ".", MessageIcon::Error);
        SetState(ServerState::NotStarted);
        return;
    }

    const OptionValues options = ReadAllOptions(ConfigPath());
    httpServer_->SetDefaultPort(options.Port);
    context_->SetIcons(options.Icons);
    Message = options.Message;
    MessageTime = options.MessageTime;
    MessageLayered = options.MessageLayered;
    NoIP = options.NoIP;

    if (NoIP == 1) {
        noIPClient_.LaunchNoIPClient();
    }
    StartServer(false);
}

bool AppCore::ActivateOrReport() {
    try {
        httpServer_->SetActive(true);
        return true;
    } catch (const std::exception& error) {
        presenter_.ShowMessageBox(ApplicationTitle(), error.what(), MessageIcon::Error);
    }
    StopServer(false);
    return false;
}

void AppCore::StartServer(bool silent) {
    SetState(ServerState::Running);
    if (!ActivateOrReport()) {
        return;
    }
    presenter_.NotifyTray(TrayAction::Modify);
    if (Message == 1 && !silent) {
        presenter_.ShowNotification(ServerStartedText());
    }
}

void AppCore::StopServer(bool silent) {
    SetState(ServerState::Stopped);
    httpServer_->SetActive(false);
    presenter_.NotifyTray(TrayAction::Modify);
    if (Message == 1 && !silent) {
        presenter_.ShowNotification(ServerStoppedText());
    }
}

void AppCore::RestartServer() {
    httpServer_->SetActive(false);
    if (!ActivateOrReport()) {
        return;
    }
    presenter_.NotifyTray(TrayAction::Modify);
    if (Message == 1) {
        presenter_.ShowNotification(ServerRestartedText());
    }
}

void AppCore::MenuStartStopClick() {
    if (StartStopCaption() == std::string_view(kCaptionStop)) {
        StopServer(false);
    } else {
        StartServer(false);
    }
}

void AppCore::FormClose() {
    if (closed_) {
        return;
    }
    closed_ = true;
    if (StartStopCaption() == std::string_view(kCaptionStop)) {
        StopServer(true);
    }
    if (NoIP == 1 || NoIPSeenRunning == 1) {
        noIPClient_.KillNoIPClient();
    }
    presenter_.NotifyTray(TrayAction::Delete);
    // Requests still under way keep their own snapshot.
    context_->ReplaceFolderList(FolderList());
}

void AppCore::SetState(ServerState state) {
    state_ = state;
    presenter_.StateChanged(state);
}

}  // namespace tolvex
