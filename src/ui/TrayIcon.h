#pragma once

#include <QDBusServiceWatcher>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

namespace tolvex::ui {

class StatusWindow;
class TrayMenu;

// The icon beside the clock: the program's icon while the server runs, its stopped look
// otherwise, tooltip "Tolvex Mirrowind"; a left or a right click opens the menu. A tray that
// appears later still gets it: where it can be known (X, Wayland) the icon is made only once a
// tray is there, as soon as a StatusNotifierItem watcher appears on the session bus or, at the
// latest, at the next look. Where no tray shows up within a short wait, the status window
// stands in for it, and goes again once a tray appears.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(TrayMenu& menu, std::chrono::milliseconds fallbackDelay = std::chrono::seconds(3),
                      QObject* parent = nullptr);
    ~TrayIcon() override;

    void Add();
    // Replaces how the icon learns whether a tray is there (TrayPresenceProbe); before Add.
    void SetTrayProbe(std::function<bool()> probe) { probe_ = std::move(probe); }
    // The state as the icon (running or not), its tooltip and the status window show it, with
    // the address visitors use while it runs ("" otherwise).
    void ShowState(bool running, const QString& stateText, const QString& address = {});
    // A second start asked for the program: the status window comes forward, or the menu
    // opens at the icon.
    void BringForward();
    void Remove();

    QSystemTrayIcon* SystemTrayIcon() const { return icon_.get(); }
    bool ShowsRunning() const { return running_; }
    StatusWindow* FallbackWindow() const { return fallback_.get(); }

    static QIcon RunningIcon();
    static QIcon StoppedIcon();

private:
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    QString ToolTip() const;
    QString FallbackText() const;
    void CheckForTray();
    // Makes the icon when a tray is there for it; with no probe, at once.
    void Dock();
    bool TrayThere() const;

    TrayMenu& menu_;
    std::chrono::milliseconds fallbackDelay_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<StatusWindow> fallback_;
    QTimer trayCheck_;
    std::function<bool()> probe_;
    QDBusServiceWatcher* watcherWatch_ = nullptr;
    bool added_ = false;
    bool running_ = false;
    bool trayDrawsMenu_ = false;
    QString stateText_;
    QString address_;
};

}  // namespace tolvex::ui
