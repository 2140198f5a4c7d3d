#pragma once

#include <string>

#include "app/CoreEvents.h"
#include "config/OptionTable.h"
#include "router/Gateway.h"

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

// "Program jest już uruchomiony!": a second instance whose first one does not answer.
const std::string& AlreadyRunningText();

// A port another program holds, named, with where to choose another.
std::string PortTakenText(int port);
// HTTPS failed to start while HTTP serves.
std::string HttpsPortTakenText(int port);
std::string HttpsFailedText(const std::string& reason);
// The line that tells the certificate's fingerprint at each start of HTTPS.
std::string HttpsFingerprintText(const std::string& fingerprint);
std::string SecureAddressText(const std::string& url);
// "Domeny No-IP" without the client's file: where the file is expected.
std::string NoIPClientMissingText(const std::string& file);
// "Adres serwera: http://...": the line that goes with a start where only text is shown.
std::string VisitorAddressText(const std::string& url);

// Through the home router. The menu's one disabled line: "Router: ...".
std::string RouterOffLine();
std::string RouterAskingLine();
std::string RouterSilentLine();
std::string RouterBehindNatLine();
std::string RouterRefusedLine(int port);
std::string RouterForwardedLine(const std::string& protocol);
// Said once each: nobody answered, the router's address is no public one, a refusal with its
// reason, the forwarding in place with the internet addresses, the router breaking off.
std::string NoRouterText(int port);
std::string BehindSecondNatText(const std::string& address);
std::string RouterRefusedText(int port, router::AddOutcome refusal, const std::string& reason);
std::string RouterForwardedText(const std::string& protocol, const std::string& url, const std::string& secureUrl);
std::string RouterFailedText(const std::string& reason);
// "Adres w internecie: http://...".
std::string InternetAddressText(const std::string& url);
// The domain of the ACME certificate points elsewhere than the router's external address.
std::string DomainElsewhereText(const std::string& domain, const std::string& domainAddress,
                                const std::string& external);

// The shared-folder list (it holds passwords) stays readable by others: its mode could not be changed.
std::string FolderListNotPrivateText(const std::string& path);

// An option of config.conf outside the range of its row, named by its field in "Ustawienia".
std::string OptionOutOfRangeText(config::OptionId id);

// The caption of the start/stop item in a state: "&Start" for a stopped server, "&Stop" in
// every other state (a start that broke off can still be stopped).
const char* StartStopCaption(ServerState state);

}  // namespace tolvex::app
