#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

#include "app/CoreEvents.h"
#include "ui/DesktopLinks.h"
#include "ui/WelcomeWizard.h"

namespace tolvex::app {
class AppCore;
}  // namespace tolvex::app

namespace tolvex::ui {

class TrayIcon;
class TrayMenu;
class WindowLauncher;

// How the desktop shows the core: the tray icon and its menu follow the server, messages
// become boxes that never block the core, announcements slide in as popups (or go to the
// desktop's notifications where a window cannot place itself), and a first start opens the
// welcome window.
class DesktopEvents final : public QObject, public app::CoreEvents {
    Q_OBJECT
public:
    struct Options {
        // How long the tray may take to appear before the status window stands in for it.
        std::chrono::milliseconds FallbackDelay = std::chrono::seconds(3);
        UrlOpener OpenUrl = DesktopUrlOpener();
    };

    explicit DesktopEvents(Options options);
    DesktopEvents() : DesktopEvents(Options{}) {}
    ~DesktopEvents() override;

    // Builds the menu, the icon and the window launcher for a core that reports here;
    // closeProgram is what "Zamknij" does. Call before the core starts.
    void Attach(app::AppCore& core, std::function<void()> closeProgram);
    // Removes every window of ours while the core still exists (before the core goes).
    void Detach();

    void ServerStateChanged(app::ServerState state) override;
    void TrayIconChanged(app::TrayIconChange change) override;
    void MessageRaised(const app::CoreMessage& message) override;
    void Announced(const app::Announcement& announcement) override;
    void FirstRunWizardNeeded() override;

    // A second start asked for the program: the welcome window, the status window or the
    // tray menu comes forward.
    void BringForward();

    TrayMenu* Menu() const { return menu_.get(); }
    TrayIcon* Tray() const { return tray_.get(); }
    WindowLauncher* Launcher() const { return launcher_.get(); }
    WelcomeWizard* Wizard() const { return wizard_; }
    // The box of the latest message, while it is open.
    QMessageBox* LatestBox() const { return latestBox_; }

private:
    void ShowTrayState();

    Options options_;
    app::AppCore* core_ = nullptr;
    std::unique_ptr<WindowLauncher> launcher_;
    std::unique_ptr<TrayMenu> menu_;
    std::unique_ptr<TrayIcon> tray_;
    QPointer<WelcomeWizard> wizard_;
    QPointer<QMessageBox> latestBox_;
};

}  // namespace tolvex::ui
