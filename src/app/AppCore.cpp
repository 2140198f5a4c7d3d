#include "app/AppCore.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <thread>
#include <utility>

#include "app/AppTexts.h"
#include "app/AccessLogFile.h"
#include "app/DomainAddressCheck.h"
#include "app/HomeRouter.h"
#include "app/NoIPClient.h"
#include "certs/HttpsService.h"
#include "config/Autostart.h"
#include "config/FolderListFile.h"
#include "config/Options.h"
#include "http/Error.h"
#include "http/Server.h"
#include "http/TlsCertificateSlot.h"
#include "platform/AppFolderLayout.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/InstanceLock.h"
#include "platform/NetworkAddresses.h"
#include "request/RequestHandler.h"

namespace tolvex::app {

// How long an ACME order waits for the router's answer about port 80: its discovery alone
// may take 2 s, and a router that never answers must not hold the order for ever.
constexpr std::chrono::seconds kAcmeRouteWait{10};

AppCore::AppCore(Setup setup, CoreEvents& events, NoIPClient& noIPClient)
    : context_(std::make_shared<AppRequestContext>(std::move(setup.AppFolder))),
      runtimeFolder_(std::move(setup.RuntimeFolder)),
      hasFirstRunWizard_(setup.HasFirstRunWizard),
      autostart_(std::move(setup.Autostart)),
      events_(events),
      noIPClient_(noIPClient),
      server_(std::make_unique<http::Server>()),
      https_(std::make_unique<certs::HttpsService>(
          platform::app_folder::InAppFolder(context_->AppFolder(), platform::app_folder::kTlsFolder),
          context_->Challenges())),
      router_(std::make_unique<HomeRouter>(setup.RouterFinder ? std::move(setup.RouterFinder)
                                                               : router::GatewayFinder(router::FindHomeRouter))),
      domainCheck_(std::make_unique<DomainAddressCheck>()) {
    // An order under way waits for the router's answer about port 80 before the CA looks, or
    // the CA might knock before the forwarding exists.
    https_->SetChallengeGate([this](const std::atomic<bool>& cancelled) {
        const auto end = std::chrono::steady_clock::now() + kAcmeRouteWait;
        while (!acmeRouteReady_ && !cancelled && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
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
    // The plain HTTP binding is the first: PrepareHttps adds it before the HTTPS one.
    if (!server_->Active() || server_->Bindings.Count() == 0) {
        return 0;
    }
    return server_->Bindings[0].Port;
}

bool AppCore::HttpsServing() const {
    return server_->Active() && httpsBinding_ != nullptr && httpsBinding_->Failure.empty() && https_->HasCertificate();
}

std::string AppCore::SecureVisitorAddress() const {
    return HttpsServing() ? platform::VisitorUrl(platform::LocalNetworkAddresses(), httpsBinding_->Port, "https")
                          : std::string();
}

std::string AppCore::PreferredVisitorAddress() const {
    std::string secure = SecureVisitorAddress();
    return secure.empty() ? VisitorAddress() : secure;
}

std::string AppCore::RouterStateLine() const { return settings_.RouterPorts ? router_->StateLine() : std::string(); }

std::string AppCore::InternetAddress() const {
    return server_->Active() ? router_->InternetAddress() : std::string();
}

std::string AppCore::SecureInternetAddress() const {
    return HttpsServing() ? router_->SecureInternetAddress() : std::string();
}

std::string AppCore::PreferredInternetAddress() const {
    std::string secure = SecureInternetAddress();
    return secure.empty() ? InternetAddress() : secure;
}

void AppCore::ForwardPorts() {
    if (!settings_.RouterPorts || !server_->Active()) {
        router_->Withdraw();
        acmeRouteAsked_ = false;
        UpdateAcmeRoute();
        return;
    }
    const bool httpsListens = httpsBinding_ != nullptr && httpsBinding_->Failure.empty();
    acmeRouteAsked_ = https_->AcmeOrderRunning();
    router_->Forward(ListeningPort(), httpsListens ? httpsBinding_->Port : 0, acmeRouteAsked_ ? ListeningPort() : 0);
    UpdateAcmeRoute();
}

void AppCore::UpdateAcmeRoute() {
    acmeRouteReady_ = !settings_.RouterPorts || !server_->Active() || (acmeRouteAsked_ && router_->Answered());
}

void AppCore::TendRouter() {
    std::vector<std::string> news = router_->TakeNews();
    UpdateAcmeRoute();
    // The certificate's domain must lead to the router's address, or no order can succeed.
    const HttpsSettings& https = settings_.Https;
    if (settings_.RouterPorts && https.On() && https.Source == CertificateSource::Acme &&
        !router_->ExternalAddress().empty()) {
        domainCheck_->Start(https.AcmeDomain, router_->ExternalAddress());
    }
    if (auto difference = domainCheck_->Take()) {
        news.push_back(std::move(*difference));
    }
    for (const std::string& text : news) {
        Announcement announcement;
        announcement.Kind = AnnouncementKind::Router;
        announcement.Text = text;
        events_.Announced(announcement);
    }
    if (!news.empty()) {
        events_.TrayIconChanged(TrayIconChange::Updated);
    }
}

std::string AppCore::HttpsFingerprint() const { return https_->Fingerprint(); }

void AppCore::PrepareHttps() {
    const HttpsSettings& wanted = settings_.Https;
    if (!wanted.On()) {
        https_->Stop();
        for (std::size_t i = 0; httpsBinding_ != nullptr && i < server_->Bindings.Count(); ++i) {
            if (&server_->Bindings[i] == httpsBinding_) {
                server_->Bindings.Remove(i);
                httpsBinding_ = nullptr;
            }
        }
        return;
    }
    if (httpsBinding_ == nullptr) {
        if (server_->Bindings.Count() == 0) {
            server_->Bindings.Add();  // plain HTTP first, on the settings' port
        }
        httpsBinding_ = &server_->Bindings.Add();
        httpsBinding_->Tls = https_->Slot();
        // A busy HTTPS port must not keep HTTP from serving.
        httpsBinding_->Required = false;
    }
    httpsBinding_->Port = wanted.Port;
    try {
        https_->Prepare(wanted, std::time(nullptr));
    } catch (const std::exception& error) {
        RaiseFailure(HttpsFailedText(error.what()));
    }
}

void AppCore::ReportHttps() {
    if (httpsBinding_ != nullptr && server_->Active() && !httpsBinding_->Failure.empty()) {
        RaiseFailure(HttpsPortTakenText(httpsBinding_->Port));
    }
    UpdateHttpsRule();
}

void AppCore::UpdateHttpsRule() {
    const bool serving = HttpsServing();
    request::HttpsRule rule;
    rule.Port = settings_.Https.On() ? settings_.Https.Port : 0;
    rule.Serving = serving;
    rule.LoginsOnly = settings_.Https.LoginsOnly;
    rule.RedirectAll = settings_.Https.RedirectAll;
    rule.TrustedCertificate = settings_.Https.Source != CertificateSource::Generated;
    context_->SetHttps(rule);
    if (serving && !httpsWasServing_) {
        // Also without popups: the owner reads it to tell visitors what to compare.
        const std::string line = HttpsFingerprintText(https_->Fingerprint()) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    httpsWasServing_ = serving;
}

void AppCore::TendHttps() {
    const bool wasServing = HttpsServing();
    for (const certs::HttpsService::Notice& notice : https_->Tend(std::time(nullptr))) {
        if (notice.Failure) {
            RaiseFailure(notice.Text);
        } else if (settings_.ShowMessages) {
            Announcement announcement;
            announcement.Kind = AnnouncementKind::Https;
            announcement.Text = notice.Text;
            events_.Announced(announcement);
        }
    }
    UpdateHttpsRule();
    // An order under way has external port 80 forwarded to the HTTP port, until it ends.
    ForwardPorts();
    if (HttpsServing() != wasServing) {
        events_.TrayIconChanged(TrayIconChange::Updated);
    }
}

AppCore::StartResult AppCore::Start() {
    instanceLock_ = std::make_unique<platform::InstanceLock>(runtimeFolder_);
    if (instanceLock_->GetState() == platform::InstanceLock::State::HeldByOther) {
        return StartResult::SecondInstance;
    }
    // A lock file that cannot be opened leaves the program running as the only instance.

    if (hasFirstRunWizard_ && config::ReadOption(ConfigPath(), config::OptionId::Start) == 0) {
        SetState(ServerState::FirstRun);
        events_.FirstRunWizardNeeded();
        return StartResult::WaitingForWizard;
    }
    StartNormally();
    return StartResult::Started;
}

void AppCore::FinishFirstRun(bool routerPorts) {
    const config::OptionEntry entries[] = {{config::OptionId::Start, 1},
                                           {config::OptionId::RouterPorts, routerPorts ? 1 : 0}};
    config::WriteOptions(ConfigPath(), entries);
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
    // The passwords' file may come readable by all from a copy or an older version.
    if (!platform::MakeFilePrivate(FolderListPath())) {
        const std::string line = FolderListNotPrivateText(FolderListPath()) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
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
    PrepareHttps();
    try {
        server_->SetActive(true);
        ReportHttps();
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
    ForwardPorts();
    if (!silent) {
        Announce(AnnouncementKind::ServerStarted);
    }
}

void AppCore::StopServer(bool silent) {
    SetState(ServerState::Stopped);
    server_->SetActive(false);
    // Left to the router's thread: a router that does not answer never holds up a stop.
    router_->Withdraw();
    UpdateHttpsRule();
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
    ForwardPorts();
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
    https_->Stop();
    // The forwardings go with the program; only this waits on the router, and at most for the
    // question under way.
    router_->ShutDown();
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
        announcement.SecureAddress = SecureVisitorAddress();
    }
    events_.Announced(announcement);
}

std::string AppCore::VisitorAddress() const {
    const int port = ListeningPort();
    return port == 0 ? std::string() : platform::VisitorUrl(platform::LocalNetworkAddresses(), port);
}

void AppCore::BindSettingsPort() {
    // A binding keeps the port it was made with (for port 0 the one the system chose, so a
    // restart keeps it); a port saved since replaces it.
    const std::int32_t port = settings_.Port;
    if (port == server_->DefaultPort()) {
        return;
    }
    server_->SetDefaultPort(port);
    for (std::size_t i = 0; i < server_->Bindings.Count(); ++i) {
        if (!server_->Bindings[i].Tls) {
            server_->Bindings[i].Port = port;
        }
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
    const HttpsSettings httpsBefore = settings_.Https;
    settings_ = wanted;
    // HTTPS follows at once: switched on or off, or to another port, with a restart of the
    // server; another certificate, in place; the rules of plain HTTP, with the next request.
    if (server_->Active() && wanted.Https != httpsBefore) {
        if (wanted.Https.Port != httpsBefore.Port) {
            server_->SetActive(false);
            if (ActivateOrReport()) {
                events_.TrayIconChanged(TrayIconChange::Updated);
            }
        } else {
            PrepareHttps();
            UpdateHttpsRule();
        }
    }

    // Written first, then one swap: memory never holds folders the file lacks, the next
    // request sees the new shared folders, and a request under way keeps its own.
    config::FolderList folders;
    for (const SharedFolderRow& row : values.Folders) {
        folders.Append(config::MakeRecord(row.Path, row.LinkName, row.Login, row.Password));
    }
    config::SaveFolderList(FolderListPath(), folders);
    context_->ReplaceFolderList(std::move(folders));
    ForwardPorts();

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
