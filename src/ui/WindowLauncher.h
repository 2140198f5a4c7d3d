#pragma once

#include <QObject>
#include <QPointer>

namespace tolvex::app {
class AppCore;
}  // namespace tolvex::app

namespace tolvex::ui {

// Opens the windows of the tray menu ("Połączenia", "Ustawienia", "Informacje"), each at
// most once: while one is open, its menu item brings it to the front instead of making a
// second one. The tray owns one launcher for the program's life.
class WindowLauncher : public QObject {
    Q_OBJECT
public:
    explicit WindowLauncher(app::AppCore& core, QObject* parent = nullptr);
    ~WindowLauncher() override;

    void OpenConnections();
    void OpenSettings();
    void OpenInformation();

    bool ConnectionsOpen() const { return !connections_.isNull(); }
    bool SettingsOpen() const { return !settings_.isNull(); }
    bool InformationOpen() const { return !information_.isNull(); }

private:
    app::AppCore& core_;
    QPointer<QWidget> connections_;
    QPointer<QWidget> settings_;
    QPointer<QWidget> information_;
};

}  // namespace tolvex::ui
