#include "ui/TrayIcon.h"

#include <QCursor>

#include "app/AppTexts.h"
#include "ui/Artwork.h"
#include "ui/CoreText.h"
#include "ui/StatusWindow.h"
#include "ui/TrayMenu.h"

namespace tolvex::ui {
namespace {

// How often the status window looks whether a tray has come or gone.
constexpr std::chrono::milliseconds kTrayCheckInterval = std::chrono::seconds(2);

}  // namespace

TrayIcon::TrayIcon(TrayMenu& menu, std::chrono::milliseconds fallbackDelay, QObject* parent)
    : QObject(parent), menu_(menu), fallbackDelay_(fallbackDelay) {
    trayCheck_.setSingleShot(true);
    connect(&trayCheck_, &QTimer::timeout, this, &TrayIcon::CheckForTray);
}

TrayIcon::~TrayIcon() = default;

QIcon TrayIcon::RunningIcon() { return ArtworkIcon(QStringLiteral("app/tolvex-mirrowind.svg")); }

QIcon TrayIcon::StoppedIcon() { return ArtworkIcon(QStringLiteral("app/tolvex-mirrowind-stopped.svg")); }

void TrayIcon::Add() {
    if (icon_) {
        return;
    }
    icon_ = std::make_unique<QSystemTrayIcon>(running_ ? RunningIcon() : StoppedIcon());
    icon_->setObjectName(QStringLiteral("trayIcon"));
    icon_->setToolTip(FromCoreText(app::ApplicationTitle()));
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click, a middle click or the wheel do nothing.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
            menu_.OpenAt(QCursor::pos());
        }
    });
    icon_->show();
    trayCheck_.start(fallbackDelay_);
}

void TrayIcon::ShowState(bool running, const QString& stateText) {
    running_ = running;
    stateText_ = stateText;
    if (icon_) {
        icon_->setIcon(running ? RunningIcon() : StoppedIcon());
    }
    if (fallback_) {
        fallback_->ShowState(running ? RunningIcon() : StoppedIcon(), stateText_);
    }
}

void TrayIcon::Remove() {
    trayCheck_.stop();
    fallback_.reset();
    if (icon_) {
        icon_->hide();
        icon_.reset();
    }
}

void TrayIcon::CheckForTray() {
    const bool trayThere = QSystemTrayIcon::isSystemTrayAvailable();
    if (!trayThere && !fallback_) {
        fallback_ = std::make_unique<StatusWindow>(menu_);
        fallback_->ShowState(running_ ? RunningIcon() : StoppedIcon(), stateText_);
        fallback_->show();
    } else if (trayThere && fallback_) {
        fallback_.reset();
    }
    trayCheck_.start(kTrayCheckInterval);
}

}  // namespace tolvex::ui
