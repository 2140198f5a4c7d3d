#pragma once

#include <string>

namespace tolvex::app {

// Where the server stands; the tray icon and the start/stop item follow it.
enum class ServerState {
    FirstRun,    // the first-run wizard is open: no tray icon, nothing listens
    NotStarted,  // loading the settings broke off: the item still reads "&Stop", no restart
    Running,     // "&Stop", restart enabled, the running icon
    Stopped,     // "&Start", restart disabled, the stopped icon
};

// What happens to the tray icon: it appears when the normal start begins, follows every
// change of the server, and goes at the close.
enum class TrayIconChange { Added, Updated, Removed };

enum class MessageKind { Failure, Notice };

// What an announcement is about; the popup picks its picture from it.
enum class AnnouncementKind { ServerStarted, ServerStopped, ServerRestarted, SettingsSaved, Https, Router };

struct Announcement {
    AnnouncementKind Kind = AnnouncementKind::SettingsSaved;
    std::string Text;
    std::string Address;        // a start or restart: the address visitors use ("http://...:PORT/")
    std::string SecureAddress;  // with it, the HTTPS address while HTTPS serves ("https://...:PORT/")
};

// A message for a box with one "OK" button.
struct CoreMessage {
    std::string Title;
    std::string Text;
    MessageKind Kind = MessageKind::Failure;
};

// What the application core tells whoever shows it: the tray and its windows, or the
// terminal of the headless runner. Every call comes on the thread that drives the core and
// must return at once: a box is shown after the call, never waited for inside it.
class CoreEvents {
public:
    virtual ~CoreEvents() = default;

    virtual void ServerStateChanged(ServerState state) = 0;
    virtual void TrayIconChanged(TrayIconChange change) = 0;
    // A failure or a notice for a message box.
    virtual void MessageRaised(const CoreMessage& message) = 0;
    // A short announcement (the sliding popup on the desktop).
    virtual void Announced(const Announcement& announcement) = 0;
    // The first start waits for the wizard, which calls AppCore::StartNormally when it closes.
    virtual void FirstRunWizardNeeded() = 0;
};

}  // namespace tolvex::app
