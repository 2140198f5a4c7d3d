#include "app/AppCore.h"

#include <exception>
#include <utility>

#include "app/AppTexts.h"
#include "app/NoIPClient.h"
#include "config/FolderListFile.h"
#include "config/Options.h"
#include "platform/FileError.h"
#include "platform/InstanceLock.h"
#include "request/RequestHandler.h"

namespace tolvex::app {

AppCore::AppCore(Setup setup, CoreEvents& events, NoIPClient& noIPClient)
    : context_(std::make_shared<AppRequestContext>(std::move(setup.AppFolder))),
      runtimeFolder_(std::move(setup.RuntimeFolder)),
      hasFirstRunWizard_(setup.HasFirstRunWizard),
      events_(events),
      noIPClient_(noIPClient),
      server_(std::make_unique<http::Server>()) {
    server_->ServerSoftware = "Tolvex Mirrowind (Brenwick)";
    server_->AutoStartSession = true;
    server_->OnRequest =
        request::RequestHandler::MakeRequestCallback(std::make_shared<const request::RequestHandler>(context_));
}

AppCore::~AppCore() = default;

std::string AppCore::ConfigPath() const { return AppFolder() + "/conf/config.conf"; }

std::string AppCore::FolderListPath() const { return AppFolder() + "/conf/httpd.addr.conf"; }

int AppCore::ListeningPort() const {
    if (!server_->Active() || server_->Bindings.Count() == 0) {
        return 0;
    }
    return server_->Bindings[0].Port;
}

AppCore::StartResult AppCore::Start() {
    instanceLock_ = std::make_unique<platform::InstanceLock>(runtimeFolder_);
    if (instanceLock_->GetState() == platform::InstanceLock::State::HeldByOther) {
        events_.MessageRaised({ApplicationTitle(), AlreadyRunningText(), MessageKind::Notice});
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

    const config::OptionValues options = config::ReadAllOptions(ConfigPath());
    server_->SetDefaultPort(options.Port);
    context_->SetIcons(options.Icons);
    Message = options.Message;
    MessageTime = options.MessageTime;
    MessageLayered = options.MessageLayered;
    NoIP = options.NoIP;

    if (NoIP == 1) {
        noIPClient_.Launch();
    }
    StartServer(false);
}

void AppCore::RaiseFailure(std::string text) {
    events_.MessageRaised({ApplicationTitle(), std::move(text), MessageKind::Failure});
}

bool AppCore::ActivateOrReport() {
    try {
        server_->SetActive(true);
        return true;
    } catch (const std::exception& error) {
        RaiseFailure(error.what());
    }
    StopServer(false);
    return false;
}

void AppCore::StartServer(bool silent) {
    SetState(ServerState::Running);
    if (!ActivateOrReport()) {
        return;
    }
    events_.TrayIconChanged(TrayIconChange::Updated);
    if (Message == 1 && !silent) {
        events_.Announced(ServerStartedText());
    }
}

void AppCore::StopServer(bool silent) {
    SetState(ServerState::Stopped);
    server_->SetActive(false);
    events_.TrayIconChanged(TrayIconChange::Updated);
    if (Message == 1 && !silent) {
        events_.Announced(ServerStoppedText());
    }
}

void AppCore::RestartServer() {
    server_->SetActive(false);
    if (!ActivateOrReport()) {
        return;
    }
    events_.TrayIconChanged(TrayIconChange::Updated);
    if (Message == 1) {
        events_.Announced(ServerRestartedText());
    }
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
    if (NoIP == 1 || NoIPSeenRunning == 1) {
        noIPClient_.Kill();
    }
    events_.TrayIconChanged(TrayIconChange::Removed);
    // Requests still under way keep their own snapshot.
    context_->ReplaceFolderList(config::FolderList());
}

void AppCore::SetState(ServerState state) {
    state_ = state;
    events_.ServerStateChanged(state);
}

}  // namespace tolvex::app
