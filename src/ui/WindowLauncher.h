#pragma once

#include <QObject>
#include <QPointer>

namespace tolvex::app {
class AppCore;
}  // namespace tolvex::app

namespace tolvex::ui {

// Opens the windows of the tray menu ("Połączenia", "Ustawienia", "Informacje"), each at
// most once: while one is open, its menu item brings it to the front instead of making a
// second one. A window is destroyed when it closes, and its item then makes a fresh one.
// The tray owns one launcher for the program's life.
class WindowLauncher : public QObject {
    Q_OBJECT
public:
    explicit WindowLauncher(app::AppCore& core, QObject* parent = nullptr);
    ~WindowLauncher() override;

    void OpenConnections();
    void OpenSettings();
    void OpenInformation();
    // "Kod QR": the address visitors use while the server runs.
    void OpenAddressQr();

    bool ConnectionsOpen() const { return !connections_.isNull(); }
    bool SettingsOpen() const { return !settings_.isNull(); }
    bool InformationOpen() const { return !information_.isNull(); }
    bool AddressQrOpen() const { return !addressQr_.isNull(); }

    QWidget* Connections() const { return connections_; }
    QWidget* Settings() const { return settings_; }
    QWidget* Information() const { return information_; }
    QWidget* AddressQr() const { return addressQr_; }

private:
    // Shows a new window centred on the screen, or brings the open one to the front.
    void Present(QPointer<QWidget>& slot, QWidget* (WindowLauncher::*make)());
    QWidget* MakeConnections();
    QWidget* MakeSettings();
    QWidget* MakeInformation();
    QWidget* MakeAddressQr();

    app::AppCore& core_;
    QPointer<QWidget> connections_;
    QPointer<QWidget> settings_;
    QPointer<QWidget> addressQr_;
    QPointer<QWidget> information_;
};

}  // namespace tolvex::ui
