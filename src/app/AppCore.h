#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/AppPresenter.h"
#include "app/AppRequestContext.h"
#include "http/TIdHTTPServer.h"

namespace tolvex {

class InstanceLock;
class NoIPClient;

// The hidden centre of the program without any window: the settings in memory, the shared
// folders, the HTTP server and its control (start, stop, restart), the start-up order and the
// close sequence. The tray and the windows, or the headless runner, drive it on one thread
// and are told what to show through the AppPresenter.
class AppCore {
public:
    struct Setup {
        std::string AppFolder;      // Windows-1250 DiskPath, no trailing separator
        std::string RuntimeFolder;  // native folder of the single-instance lock
    };

    enum class CreateResult {
        SecondInstance,  // another instance runs: the message was shown, end with exit code 0
        WizardOpened,    // first run: the wizard calls StartNormally when it closes
        Started,         // the normal start ran (see State() for how it went)
    };

    AppCore(Setup setup, AppPresenter& presenter, NoIPClient& noIPClient);
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;
    ~AppCore();

    // Start-up: the MIME table, the single-instance lock, key Start, then either the wizard or
    // StartNormally.
    CreateResult FormCreate();
    // The tray icon is added and brought up to date, then LoadSettings.
    void StartNormally();
    // The shared folders, then the keys, the No-IP client when NoIP is 1, then StartServer.
    // An unreadable shared-folder file ends it in the not-started state.
    void LoadSettings();
    void StartServer(bool silent);
    void StopServer(bool silent);
    void RestartServer();
    // The start/stop item: stops when it reads "&Stop", starts otherwise.
    void MenuStartStopClick();
    // "Zamknij": the server stopped silently, the No-IP client ended when it is ours, the tray
    // icon removed, the shared folders released. Runs once.
    void FormClose();

    ServerState State() const { return state_; }
    // "&Stop" or "&Start": the caption of the start/stop item, the program's running flag.
    const char* StartStopCaption() const;
    bool RestartEnabled() const { return state_ == ServerState::Running; }

    const std::string& AppFolder() const { return context_->AppFolder(); }
    // "/conf/config.conf" and "/conf/httpd.addr.conf" below the application folder.
    std::string ConfigPath() const;
    std::string FolderListPath() const;

    // The shared folders as published now; ReplaceFolderList swaps in a whole new list.
    std::shared_ptr<const FolderList> FolderListSnapshot() const { return context_->FolderListSnapshot(); }
    void ReplaceFolderList(FolderList list) { context_->ReplaceFolderList(std::move(list)); }
    // The rows of the access log as requests come in (the connection history window).
    LiveRowFeed& LiveRows() { return context_->LiveRows(); }

    // Settings in memory (values of their keys; 0 until LoadSettings). Icons is read by the
    // request threads, so it has a setter; the others are used on this thread only.
    std::int32_t Icons() const { return context_->Icons(); }
    void SetIcons(std::int32_t icons) { context_->SetIcons(icons); }
    std::int32_t Message = 0;
    std::int32_t MessageTime = 0;
    std::int32_t MessageLayered = 0;
    std::int32_t NoIP = 0;
    std::int32_t NoIPSeenRunning = 0;

    TIdHTTPServer& HTTPServer() { return *httpServer_; }
    // The port the server listens on while it runs (the configured one, or the one the system
    // chose for port 0); 0 while it does not.
    int ListeningPort() const;

private:
    void SetState(ServerState state);
    // Activates the server; on failure shows the error box, stops (announced) and says false.
    bool ActivateOrReport();

    const std::shared_ptr<AppRequestContext> context_;
    const std::string runtimeFolder_;
    AppPresenter& presenter_;
    NoIPClient& noIPClient_;
    std::unique_ptr<InstanceLock> instanceLock_;
    std::unique_ptr<TIdHTTPServer> httpServer_;
    ServerState state_ = ServerState::NotStarted;
    bool closed_ = false;
};

}  // namespace tolvex
