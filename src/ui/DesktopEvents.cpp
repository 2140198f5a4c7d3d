/*
 * Receives the core's events and turns them into desktop widgets. Attach builds the window
 * launcher, then the tray menu over it, then the tray icon over the menu, since each takes a
 * reference to the one before; Detach tears them down in reverse while the core still exists.
 * Server state goes to the menu, and tray changes go to the icon together with a tooltip of state
 * and addresses. Announcements become a popup or a desktop notification, and a first run opens the
 * welcome wizard, whose callbacks call back into the core.
 */
#include "ui/DesktopEvents.h"

#include <QApplication>
#include <QWidget>

#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "ui/CoreText.h"
#include "ui/DesktopNotification.h"
#include "ui/MessageBoxes.h"
#include "ui/NotificationPopup.h"
#include "ui/TrayIcon.h"
#include "ui/TrayMenu.h"
#include "ui/WelcomeWizard.h"
#include "ui/WindowLauncher.h"

namespace tolvex::ui {
namespace {

// Started and restarted share the started look; settings, HTTPS and router announcements fall
// through to the neutral info look.
NotificationPopup::Kind PopupKind(app::AnnouncementKind kind) {
    switch (kind) {
        case app::AnnouncementKind::ServerStarted:
        case app::AnnouncementKind::ServerRestarted: return NotificationPopup::Kind::Started;
        case app::AnnouncementKind::ServerStopped: return NotificationPopup::Kind::Stopped;
        case app::AnnouncementKind::SettingsSaved:
        case app::AnnouncementKind::Https:
        case app::AnnouncementKind::Router: break;
    }
    return NotificationPopup::Kind::Info;
}

// FirstRun and NotStarted, and any value outside the listed ones, fall through to the not-started
// text; the port shows only while running, e.g. 8080 gives "działa na porcie 8080".
QString StateText(app::ServerState state, int port) {
    switch (state) {
        case app::ServerState::Running: return QStringLiteral("Serwer WWW działa na porcie %1.").arg(port);
        case app::ServerState::Stopped: return QStringLiteral("Serwer WWW jest zatrzymany.");
        case app::ServerState::FirstRun:
        case app::ServerState::NotStarted: break;
    }
    return QStringLiteral("Serwer WWW nie został uruchomiony.");
}

}  // namespace

DesktopEvents::DesktopEvents(Options options) : options_(std::move(options)) {}

// Destruction detaches too; after an explicit Detach a second one only meets null pointers.
DesktopEvents::~DesktopEvents() { Detach(); }

// The order is required: the menu is given the launcher and the tray is given the menu, so each is
// built after what it holds.
void DesktopEvents::Attach(app::AppCore& core, std::function<void()> closeProgram) {
    core_ = &core;
    launcher_ = std::make_unique<WindowLauncher>(core);
    menu_ = std::make_unique<TrayMenu>(core, *launcher_, options_.OpenUrl, std::move(closeProgram));
    tray_ = std::make_unique<TrayIcon>(*menu_, options_.FallbackDelay);
}

// Teardown runs in reverse of Attach, so the tray goes before the menu it uses and the menu before
// the launcher; the wizard is deleted directly, and its QPointer then reads null.
void DesktopEvents::Detach() {
    delete wizard_.data();
    tray_.reset();
    menu_.reset();
    launcher_.reset();
    // Popups and boxes hold nothing of the core; they go with the application.
    core_ = nullptr;
}

// Before Attach or after Detach there is no menu, and the state is dropped.
void DesktopEvents::ServerStateChanged(app::ServerState state) {
    if (menu_) {
        menu_->ShowState(state);
    }
}

// An added icon needs the current state at once, an update refreshes it, and a removed icon only
// disappears.
void DesktopEvents::TrayIconChanged(app::TrayIconChange change) {
    if (!tray_) {
        return;
    }
    switch (change) {
        case app::TrayIconChange::Added:
            tray_->Add();
            ShowTrayState();
            break;
        case app::TrayIconChange::Updated: ShowTrayState(); break;
        case app::TrayIconChange::Removed: tray_->Remove(); break;
    }
}

// Reached only from TrayIconChanged after its tray_ check, and tray_ exists only between Attach
// and Detach, when core_ is set.
void DesktopEvents::ShowTrayState() {
    const bool running = core_->ServerActive();
    // The address a visitor is meant to use first: HTTPS while it serves.
    QStringList lines;
    // Empty addresses are skipped, so lines holds from zero to four entries, the secure one before
    // the plain one in each pair.
    for (const std::string& line : {core_->SecureVisitorAddress(), core_->VisitorAddress()}) {
        if (!line.empty()) {
            lines << FromCoreText(line);
        }
    }
    // Internet addresses get their wording from InternetAddressText and follow all the local ones.
    for (const std::string& line : {core_->SecureInternetAddress(), core_->InternetAddress()}) {
        if (!line.empty()) {
            lines << FromCoreText(app::InternetAddressText(line));
        }
    }
    const QString address = lines.join(QLatin1Char('\n'));
    tray_->ShowState(running, StateText(core_->State(), core_->ListeningPort()), address);
}

// Only the newest box is kept; a box still open from an earlier message is no longer reachable
// through LatestBox.
void DesktopEvents::MessageRaised(const app::CoreMessage& message) { latestBox_ = ShowCoreMessage(message); }

void DesktopEvents::Announced(const app::Announcement& announcement) {
    // The address goes with a start: where visitors find the server.
    QString shown = FromCoreText(announcement.Text);
    // The secure address comes first, each on its own line after the text; empty ones add nothing.
    for (const std::string* address : {&announcement.SecureAddress, &announcement.Address}) {
        if (!address->empty()) {
            shown += QLatin1Char('\n') + FromCoreText(*address);
        }
    }
    // An announcement can arrive before Attach or after Detach; the seconds and the transparency
    // then fall back to 0.
    const int seconds = core_ != nullptr ? core_->CurrentSettings().MessageSeconds : 0;
    // On Wayland the popup could not position itself, so the text goes to the desktop's
    // notification service and no popup is made.
    if (PopupsCannotPlaceThemselves()) {
        SendDesktopNotification(shown, seconds);
        return;
    }
    // The popup has no parent, and this object keeps no pointer to it.
    auto* popup = new NotificationPopup();
    popup->SetMessage(shown, PopupKind(announcement.Kind), seconds);
    popup->SetTransparency(core_ != nullptr ? core_->CurrentSettings().MessageTransparency : 0);
    popup->show();
}

// The wizard comes first while it is open; otherwise the tray decides what comes forward, and
// before Attach nothing happens.
void DesktopEvents::BringForward() {
    if (!wizard_.isNull()) {
        wizard_->raise();
        wizard_->activateWindow();
    } else if (tray_) {
        tray_->BringForward();
    }
}

// The lambdas capture the core pointer as it is now, so they keep calling that core whatever core_
// later holds.
void DesktopEvents::FirstRunWizardNeeded() {
    app::AppCore* core = core_;
    wizard_ = new WelcomeWizard([core](bool routerPorts) { core->FinishFirstRun(routerPorts); },
                                [core] { core->StartNormally(); });
    wizard_->show();
}

}  // namespace tolvex::ui
