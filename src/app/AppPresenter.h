#pragma once

#include <string>

namespace tolvex {

// Where the server stands, as the start/stop item and the tray icon show it.
enum class ServerState {
    FirstRun,    // the first-run wizard is open: no tray icon, nothing listens
    NotStarted,  // loading the settings broke off: the item still reads "&Stop", no restart
    Running,     // "&Stop", restart enabled, the running icon
    Stopped,     // "&Start", restart disabled, the stopped icon
};

enum class TrayAction { Add, Modify, Delete };

enum class MessageIcon { Error, Warning, Information };

// What the application core asks of the desktop (the tray and its windows) or of the terminal
// (the headless runner). Every call comes on the thread that drives the core. Texts are
// Windows-1250 bytes.
class AppPresenter {
public:
    virtual ~AppPresenter() = default;

    // The start/stop item and the restart item follow the new state.
    virtual void StateChanged(ServerState state) = 0;
    // The tray icon is added, brought up to date with the server's state, or removed.
    virtual void NotifyTray(TrayAction action) = 0;
    // A message box with one OK button; it returns when the box has been dismissed.
    virtual void ShowMessageBox(const std::string& title, const std::string& text, MessageIcon icon) = 0;
    // A short announcement (the sliding popup on the desktop).
    virtual void ShowNotification(const std::string& text) = 0;
    // Opens the first-run wizard, which later calls AppCore::StartNormally when it closes.
    // False when there is no wizard to show (headless): the start then goes on at once.
    virtual bool OpenFirstRunWizard() = 0;
};

}  // namespace tolvex
