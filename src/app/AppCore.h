#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/AppRequestContext.h"
#include "app/CoreEvents.h"
#include "app/Settings.h"
#include "router/Gateway.h"

namespace tolvex::http {
class Binding;
class Server;
}  // namespace tolvex::http

namespace tolvex::platform {
class InstanceLock;
}  // namespace tolvex::platform

namespace tolvex::certs {
class HttpsService;
}  // namespace tolvex::certs

namespace tolvex::app {

class DomainAddressCheck;
class HomeRouter;
class NoIPClient;

// The centre of the program without any window: the settings in memory, the shared folders,
// the HTTP server and its control (start, stop, restart), the start-up order and the close
// sequence. The tray and the windows, or the headless runner, drive it on one thread and
// learn what happened through CoreEvents.
class AppCore {
public:
    struct Setup {
        std::string AppFolder;           // DiskPath (UTF-8), no trailing separator
        std::string RuntimeFolder;       // native folder of the single-instance lock
        bool HasFirstRunWizard = false;  // a first start waits for the wizard (the desktop)
        AutostartEntry Autostart;        // what the "start with the system" box writes
        router::GatewayFinder RouterFinder;  // where the home router is looked for; empty: the real one
    };

    enum class StartResult {
        SecondInstance,    // another instance runs: nothing started; the runner tells the user
        WaitingForWizard,  // first run: the wizard calls StartNormally when it closes
        Started,           // the normal start ran (see State() for how it went)
    };

    AppCore(Setup setup, CoreEvents& events, NoIPClient& noIPClient);
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;
    ~AppCore();

    // Start-up: the single-instance lock, key Start, then either the wizard or StartNormally.
    StartResult Start();
    // The wizard's "Zakończ": Start=1 in config.conf, so the next start skips the wizard, and
    // RouterPorts as its box says. Throws FileError when it cannot be written.
    void FinishFirstRun(bool routerPorts = false);
    // The tray icon is added and brought up to date, then LoadSettings.
    void StartNormally();
    // The shared folders, then the options, the No-IP client when NoIP is on, then StartServer.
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
    bool ServerActive() const;
    // The port the server listens on while it runs (the configured one, or the one the system
    // chose for port 0); 0 while it does not.
    int ListeningPort() const;
    // The address visitors on the local network use while the server runs
    // ("http://192.168.1.5:8080/"); "" while it does not.
    std::string VisitorAddress() const;
    // The HTTPS address visitors use while HTTPS serves ("https://192.168.1.5:8443/"); "".
    std::string SecureVisitorAddress() const;
    // The address a visitor is meant to use: the HTTPS one while HTTPS serves, else the plain one.
    std::string PreferredVisitorAddress() const;
    // Through the home router (RouterPorts=1): the menu's disabled line ("" with the option
    // off) and the internet addresses while the router forwards the ports ("" otherwise).
    std::string RouterStateLine() const;
    std::string InternetAddress() const;
    std::string SecureInternetAddress() const;
    // The internet address a visitor is meant to use: HTTPS first, like PreferredVisitorAddress.
    std::string PreferredInternetAddress() const;
    // Called several times a second by the runner: what the router's thread found out, told
    // once each as an announcement (whatever Message says: it is asked for by RouterPorts).
    void TendRouter();
    // The SHA-256 fingerprint of the HTTPS certificate in use ("AB:CD:..."); "" when there is none.
    std::string HttpsFingerprint() const;
    // Called every second or so by the runner: the HTTPS certificate kept current (chosen files
    // read again, renewals, an ACME order's steps and result), told as announcements or boxes.
    void TendHttps();

    const std::string& AppFolder() const { return context_->AppFolder(); }

    // The options in memory (value-initialised until LoadSettings).
    const Settings& CurrentSettings() const { return settings_; }
    // What the settings dialog opens with: the options in memory, the autostart box from the
    // entry, the published folder list; never config.conf.
    SettingsValues SettingsForEditing() const;
    // Saves in this order, each step taking effect at once: the autostart entry, the No-IP
    // client started or ended (judged against the NoIP in memory), the options into config.conf
    // and memory (a new port is bound at the next start or restart), the new folder list
    // written to httpd.addr.conf and then published to the request threads, and the "saved"
    // announcement when popups are on. Stops at the first failure by throwing its error
    // ("Unable to write to ...", "Cannot create file ...", "Failed to set data for ..."); the
    // steps before it stay done. Refused values throw SettingsRefused before anything is written.
    void ApplySettings(const SettingsValues& values);

    // "Wyczyść" of the history: the server stopped silently, logs/access.log emptied, the server
    // started again silently. Throws FileError when the log cannot be emptied; the server then
    // stays stopped.
    void ClearAccessLog();

    // The shared folders as published now.
    std::shared_ptr<const config::FolderList> FolderListSnapshot() const { return context_->FolderListSnapshot(); }
    // The rows of the access log as requests come in (the connection history window).
    request::LiveRowFeed& LiveRows() { return context_->LiveRows(); }

    // Whether the No-IP client runs now (the menu's picture).
    bool NoIPClientRunning();
    // "Domeny No-IP": a client found running is ended with the program; otherwise one is
    // started, or, without its file, a message says where the file is expected.
    void OpenNoIPClient();
    // Whether "Zamknij" ends the No-IP client: it was started with the program, or found running.
    bool NoIPClientEndsWithProgram() const { return settings_.NoIP || noIPClientSeenRunning_; }

private:
    void SetState(ServerState state);
    // Activates the server; on failure raises the error, stops (announced) and says false.
    bool ActivateOrReport();
    void RaiseFailure(std::string text);
    void Announce(AnnouncementKind kind);
    // Before an activation: the engine listens on the port of the settings.
    void BindSettingsPort();
    // Before an activation: the HTTPS binding added, moved to its port or removed, and its
    // certificate prepared; a certificate that cannot be had is reported, HTTP goes on.
    void PrepareHttps();
    // After an activation: a busy HTTPS port reported, and the rule of plain HTTP set.
    void ReportHttps();
    // The rule plain requests follow, from the settings and whether HTTPS serves now.
    void UpdateHttpsRule();
    bool HttpsServing() const;
    // The router asked for the ports the server listens on now, or for none.
    void ForwardPorts();
    // acmeRouteReady_ from what the router has said and what was asked of it.
    void UpdateAcmeRoute();
    std::string ConfigPath() const;
    std::string FolderListPath() const;

    const std::shared_ptr<AppRequestContext> context_;
    const std::string runtimeFolder_;
    const bool hasFirstRunWizard_;
    const AutostartEntry autostart_;
    CoreEvents& events_;
    NoIPClient& noIPClient_;
    std::unique_ptr<platform::InstanceLock> instanceLock_;
    std::unique_ptr<http::Server> server_;
    // Whether an ACME order's challenge can be looked at from the internet: the router has
    // answered for port 80, or nothing is to be forwarded. Read by the order's worker, so it
    // lives longer than the certificate service.
    std::atomic<bool> acmeRouteReady_{true};
    bool acmeRouteAsked_ = false;  // the last forwarding asked for port 80 for an order
    std::unique_ptr<certs::HttpsService> https_;
    std::unique_ptr<HomeRouter> router_;
    std::unique_ptr<DomainAddressCheck> domainCheck_;
    http::Binding* httpsBinding_ = nullptr;  // in server_->Bindings while HTTPS is on
    bool httpsWasServing_ = false;
    Settings settings_;
    bool noIPClientSeenRunning_ = false;
    ServerState state_ = ServerState::NotStarted;
    bool closed_ = false;
};

}  // namespace tolvex::app
