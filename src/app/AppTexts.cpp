#include "app/AppTexts.h"

#include <string>

namespace tolvex::app {
namespace {

// The sources and the core's texts are both UTF-8.
std::string FromUtf8(const char* utf8) { return utf8; }

}  // namespace

const std::string& ApplicationTitle() {
    static const std::string text = "Tolvex Mirrowind";
    return text;
}

const std::string& ServerStartedText() {
    static const std::string text = FromUtf8("Serwer WWW został uruchomiony!");
    return text;
}

const std::string& ServerStoppedText() {
    static const std::string text = FromUtf8("Serwer został zatrzymany!");
    return text;
}

const std::string& ServerRestartedText() {
    static const std::string text = FromUtf8("Serwer został zrestartowany!");
    return text;
}

const std::string& SettingsSavedText() {
    static const std::string text = FromUtf8("Ustawienia zostały zapisane!");
    return text;
}

Announcement MakeAnnouncement(AnnouncementKind kind) {
    switch (kind) {
    case AnnouncementKind::ServerStarted:
        return {kind, ServerStartedText()};
    case AnnouncementKind::ServerStopped:
        return {kind, ServerStoppedText()};
    case AnnouncementKind::ServerRestarted:
        return {kind, ServerRestartedText()};
    case AnnouncementKind::SettingsSaved:
        break;
    }
    return {kind, SettingsSavedText()};
}

const std::string& AlreadyRunningText() {
    static const std::string text = FromUtf8(
        "Program jest już uruchomiony!\n"
        "Jeżeli brakuje ikonki programu przy zegarze wciśnij CTRL + ALT + DELETE i\n"
        "usuń proces o nazwie Tolvex Mirrowind, a następnie uruchom program ponownie.");
    return text;
}

const char* StartStopCaption(ServerState state) {
    return state == ServerState::Stopped ? "&Start" : "&Stop";
}

}  // namespace tolvex::app
