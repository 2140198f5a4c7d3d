#include "ui/TrayIcon.h"

#include <QCursor>
#include <QDBusConnection>
#include <QMenu>

#include "app/AppTexts.h"
#include "ui/Artwork.h"
#include "ui/CoreText.h"
#include "ui/DesktopNotification.h"
#include "ui/StatusWindow.h"
#include "ui/TrayHosts.h"
#include "ui/TrayMenu.h"

namespace tolvex::ui {
namespace {

// How often the status window looks whether a tray has come or gone.
constexpr std::chrono::milliseconds kTrayCheckInterval = std::chrono::seconds(2);

}  // namespace

TrayIcon::TrayIcon(TrayMenu& menu, std::chrono::milliseconds fallbackDelay, QObject* parent)
    : QObject(parent), menu_(menu), fallbackDelay_(fallbackDelay), probe_(TrayPresenceProbe()) {
    trayCheck_.setSingleShot(true);
    connect(&trayCheck_, &QTimer::timeout, this, &TrayIcon::CheckForTray);
}

TrayIcon::~TrayIcon() = default;

QIcon TrayIcon::RunningIcon() { return ArtworkIcon(QStringLiteral("app/tolvex-mirrowind.svg")); }

QIcon TrayIcon::StoppedIcon() { return ArtworkIcon(QStringLiteral("app/tolvex-mirrowind-stopped.svg")); }

void TrayIcon::Add() {
    if (added_) {
        return;
    }
    added_ = true;
    if (probe_ && watcherWatch_ == nullptr && QDBusConnection::sessionBus().isConnected()) {
        // A panel started after the program (autostart at login) brings its watcher then.
        watcherWatch_ = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                QDBusConnection::sessionBus(),
                                                QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcherWatch_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            Dock();
            if (fallback_ && TrayThere()) {
                fallback_.reset();
            }
        });
    }
    Dock();
    trayCheck_.start(fallbackDelay_);
}

void TrayIcon::Dock() {
    if (!added_ || icon_ || (probe_ && !probe_())) {
        return;
    }
    icon_ = std::make_unique<QSystemTrayIcon>(running_ ? RunningIcon() : StoppedIcon());
    icon_->setObjectName(QStringLiteral("trayIcon"));
    icon_->setToolTip(ToolTip());
    // On Wayland a window cannot place a menu of its own beside the icon, and a
    // StatusNotifierItem's panel draws its menus itself (read over D-Bus): there the tray
    // shows the menu (right click), and asks for it just before it shows it.
    trayDrawsMenu_ = PopupsCannotPlaceThemselves() || StatusNotifierHostPresent();
    if (trayDrawsMenu_) {
        icon_->setContextMenu(menu_.Menu());
        connect(menu_.Menu(), &QMenu::aboutToShow, this, [this] { menu_.PrepareToOpen(); });
    }
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &TrayIcon::OnActivated);
    icon_->show();
}

bool TrayIcon::TrayThere() const {
    if (!icon_) {
        return false;
    }
    return probe_ ? probe_() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    // Every release of the left or the right button opens the menu, so the second click of a
    // quick pair (which Qt reports as a double click) opens it too; a middle click does not.
    if (reason == QSystemTrayIcon::Context && trayDrawsMenu_) {
        return;
    }
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context ||
        reason == QSystemTrayIcon::DoubleClick) {
        menu_.OpenAt(QCursor::pos());
    }
}

void TrayIcon::ShowState(bool running, const QString& stateText, const QString& address) {
    running_ = running;
    stateText_ = stateText;
    address_ = address;
    if (icon_) {
        icon_->setIcon(running ? RunningIcon() : StoppedIcon());
        icon_->setToolTip(ToolTip());
    }
    if (fallback_) {
        fallback_->ShowState(running ? RunningIcon() : StoppedIcon(), FallbackText());
    }
}

QString TrayIcon::ToolTip() const {
    const QString title = FromCoreText(app::ApplicationTitle());
    return address_.isEmpty() ? title : title + QLatin1Char('\n') + address_;
}

QString TrayIcon::FallbackText() const {
    return address_.isEmpty() ? stateText_ : stateText_ + QLatin1Char('\n') + address_;
}

void TrayIcon::BringForward() {
    if (fallback_) {
        fallback_->showNormal();
        fallback_->raise();
        fallback_->activateWindow();
    } else if (icon_) {
        const QRect place = icon_->geometry();
        menu_.OpenAt(place.isValid() ? place.center() : QCursor::pos());
    }
}

void TrayIcon::Remove() {
    added_ = false;
    trayCheck_.stop();
    fallback_.reset();
    if (icon_) {
        icon_->hide();
        icon_.reset();
    }
}

void TrayIcon::CheckForTray() {
    Dock();
    const bool trayThere = TrayThere();
    if (!trayThere && !fallback_) {
        fallback_ = std::make_unique<StatusWindow>(menu_);
        fallback_->ShowState(running_ ? RunningIcon() : StoppedIcon(), FallbackText());
        fallback_->show();
    } else if (trayThere && fallback_) {
        fallback_.reset();
    }
    trayCheck_.start(kTrayCheckInterval);
}

}  // namespace tolvex::ui
