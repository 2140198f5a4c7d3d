#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/AppRequestContext.h"
#include "app/CoreEvents.h"
#include "http/Server.h"

namespace tolvex::platform {
class InstanceLock;
}  // namespace tolvex::platform

namespace tolvex::app {

class NoIPClient;

// The centre of the program without any window: the settings in memory, the shared folders,
// the HTTP server and its control (start, stop, restart), the start-up order and the close
// sequence. The tray and the windows, or the headless runner, drive it on one thread and
// learn what happened through CoreEvents.
class AppCore {
public:
    struct Setup {
        std::string AppFolder;      // DiskPath (UTF-8), no trailing separator
        std::string RuntimeFolder;  // native folder of the single-instance lock
        bool HasFirstRunWizard = false;  // a first start waits for the wizard (the desktop)
    };

    enum class StartResult {
        SecondInstance,    // another instance runs: the message was raised, end with exit code 0
        WaitingForWizard,  // first run: the wizard calls StartNormally when it closes
        Started,           // the normal start ran (see State() for how it went)
    };

    AppCore(Setup setup, CoreEvents& events, NoIPClient& noIPClient);
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;
    ~AppCore();

    // Start-up: the single-instance lock, key Start, then either the wizard or StartNormally.
    StartResult Start();
    // The tray icon is added and brought up to date, then LoadSettings.
    void StartNormally();
    // The shared folders, then the keys, the No-IP client when NoIP is 1, then StartServer.
    // An unreadable shared-folder file ends it in the not-started state.
    void LoadSettings();
    void StartServer(bool silent);
    void StopServer(bool silent);
    void RestartServer();
    // The start/stop item: starts a stopped server, stops it in every other state.
    void ToggleServer();
    // "Zamknij": the server stopped silently, the No-IP client ended when it is ours, the tray
    // icon removed, the shared folders released. Runs once.
    void ShutDown();

    ServerState State() const { return state_; }
    bool RestartEnabled() const { return state_ == ServerState::Running; }

    const std::string& AppFolder() const { return context_->AppFolder(); }
    // "/conf/config.conf" and "/conf/httpd.addr.conf" below the application folder.
    std::string ConfigPath() const;
    std::string FolderListPath() const;

    // The shared folders as published now; ReplaceFolderList swaps in a whole new list.
    std::shared_ptr<const config::FolderList> FolderListSnapshot() const { return context_->FolderListSnapshot(); }
    void ReplaceFolderList(config::FolderList list) { context_->ReplaceFolderList(std::move(list)); }
    // The rows of the access log as requests come in (the connection history window).
    request::LiveRowFeed& LiveRows() { return context_->LiveRows(); }

    // Settings in memory (values of their keys; 0 until LoadSettings). Icons is read by the
    // request threads, so it has a setter; the others are used on this thread only.
    std::int32_t Icons() const { return context_->Icons(); }
    void SetIcons(std::int32_t icons) { context_->SetIcons(icons); }
    std::int32_t Message = 0;
    std::int32_t MessageTime = 0;
    std::int32_t MessageLayered = 0;
    std::int32_t NoIP = 0;
    std::int32_t NoIPSeenRunning = 0;

    // The No-IP client the core was built with; the settings dialog starts and ends it.
    NoIPClient& NoIPProcess() { return noIPClient_; }
    // A short announcement of the core's own making (the settings dialog's "saved").
    void Announce(const std::string& text) { events_.Announced(text); }

    http::Server& Server() { return *server_; }
    // The port the server listens on while it runs (the configured one, or the one the system
    // chose for port 0); 0 while it does not.
    int ListeningPort() const;

private:
    void SetState(ServerState state);
    // Activates the server; on failure raises the error, stops (announced) and says false.
    bool ActivateOrReport();
    void RaiseFailure(std::string text);

    const std::shared_ptr<AppRequestContext> context_;
    const std::string runtimeFolder_;
    const bool hasFirstRunWizard_;
    CoreEvents& events_;
    NoIPClient& noIPClient_;
    std::unique_ptr<platform::InstanceLock> instanceLock_;
    std::unique_ptr<http::Server> server_;
    ServerState state_ = ServerState::NotStarted;
    bool closed_ = false;
};

}  // namespace tolvex::app
