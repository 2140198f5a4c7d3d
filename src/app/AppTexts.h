#pragma once

#include <string>

#include "app/CoreEvents.h"

namespace tolvex::app {

// The application core's own texts, in UTF-8 like every text of the program.

// "Tolvex Mirrowind": the application title, caption of every error box.
const std::string& ApplicationTitle();

// "Serwer WWW został uruchomiony!"
const std::string& ServerStartedText();
// "Serwer został zatrzymany!"
const std::string& ServerStoppedText();
// "Serwer został zrestartowany!"
const std::string& ServerRestartedText();

// "Ustawienia zostały zapisane!"
const std::string& SettingsSavedText();

// An announcement of the kind with its text.
Announcement MakeAnnouncement(AnnouncementKind kind);

// The three lines (joined by single line feeds) shown to a second instance.
const std::string& AlreadyRunningText();

// The caption of the start/stop item in a state: "&Start" for a stopped server, "&Stop" in
// every other state (a start that broke off can still be stopped).
const char* StartStopCaption(ServerState state);

}  // namespace tolvex::app
