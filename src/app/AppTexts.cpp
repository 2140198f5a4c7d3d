/*
 * Builds the core's user-facing texts as UTF-8 strings. Fixed texts are function-local statics
 * that are built on the first call and returned by reference. Texts that carry a port, path,
 * address or reason are put together by concatenation on each call. The router and option messages
 * pick their wording by switching on an enum from router or config, and cases without their own
 * wording fall back to a generic sentence. The only state is those statics, so the functions can
 * be called in any order.
 */
#include "app/AppTexts.h"

#include <string>

#include "config/ConfigTexts.h"

namespace tolvex::app {
namespace {

// The sources and the core's texts are both UTF-8.
std::string FromUtf8(const char* utf8) { return utf8; }

}  // namespace

const std::string& ApplicationTitle() {
    // A function-local static is initialised once, on the first call; since C++11 that is safe
    // against concurrent first calls. The reference it returns therefore stays valid until the
    // program exits, and every caller shares the one string.
    static const std::string text = "Tolvex Mirrowind";
    return text;
}

const std::string& ServerStartedText() {
    // The literal holds non-ASCII letters but passes through FromUtf8 unchanged, because the
    // sources and the core's texts are both UTF-8.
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
    // The text starts as the settings-saved text, and the switch replaces it only for the three
    // server kinds. The Https and Router kinds therefore also carry the settings-saved text from
    // here.
    const std::string* text = &SettingsSavedText();
    switch (kind) {
        case AnnouncementKind::ServerStarted: text = &ServerStartedText(); break;
        case AnnouncementKind::ServerStopped: text = &ServerStoppedText(); break;
        case AnnouncementKind::ServerRestarted: text = &ServerRestartedText(); break;
        case AnnouncementKind::SettingsSaved:
        case AnnouncementKind::Https:
        case AnnouncementKind::Router: break;
    }
    // Only Kind and Text are set here, and Text is a copy of the static string. Address and
    // SecureAddress stay empty.
    Announcement announcement;
    announcement.Kind = kind;
    announcement.Text = *text;
    return announcement;
}

// The port is spliced in by std::to_string. For example, 8443 gives "...port 8443 jest już
// zajęty...", and the sentence also says that HTTP keeps serving.
std::string HttpsPortTakenText(int port) {
    return "Nie można uruchomić HTTPS: port " + std::to_string(port) +
           " jest już zajęty przez inny program. HTTP działa dalej; wybierz inny port HTTPS w oknie „Ustawienia”.";
}

// The reason goes in exactly as it stands, and only a space separates it from the sentence that
// follows, so no full stop is added after it.
std::string HttpsFailedText(const std::string& reason) {
    return "Nie można uruchomić HTTPS: " + reason + " HTTP działa dalej.";
}

std::string HttpsFingerprintText(const std::string& fingerprint) {
    return "HTTPS: odcisk SHA-256 certyfikatu " + fingerprint;
}

std::string SecureAddressText(const std::string& url) { return "Adres HTTPS: " + url; }

const std::string& AlreadyRunningText() {
    static const std::string text = FromUtf8("Program jest już uruchomiony!");
    return text;
}

std::string PortTakenText(int port) {
    std::string text = "Nie można uruchomić serwera: port ";
    text.append(std::to_string(port));
    text.append(" jest już zajęty przez inny program. Wybierz inny port w oknie „Ustawienia”.");
    return text;
}

std::string NoIPClientMissingText(const std::string& file) {
    std::string text = "Nie znaleziono programu No-IP. Umieść go w pliku „";
    text.append(file);
    text.append("” i wybierz „Domeny No-IP” ponownie.");
    return text;
}

std::string VisitorAddressText(const std::string& url) {
    std::string text = "Adres serwera: ";
    text.append(url);
    return text;
}

std::string RouterOffLine() { return "Router: porty nieprzekierowane"; }
std::string RouterAskingLine() { return "Router: pytam o przekierowanie portów…"; }
std::string RouterSilentLine() { return "Router: nie odpowiada"; }
std::string RouterBehindNatLine() { return "Router: za drugim routerem lub CGNAT"; }
std::string RouterRefusedLine(int port) { return "Router: odmówił portu " + std::to_string(port); }
std::string RouterForwardedLine(const std::string& protocol) {
    return "Router: porty przekierowane (" + protocol + ")";
}

// The three-second wait appears only in the wording; this function does no timing of its own.
std::string NoRouterText(int port) {
    return "Żaden router nie odpowiedział w ciągu 3 s (UPnP ani NAT-PMP). Serwer działa dalej; aby był "
           "widoczny z internetu, przekieruj port " +
           std::to_string(port) + " w routerze ręcznie.";
}

std::string BehindSecondNatText(const std::string& address) {
    return "Router ma adres zewnętrzny " + address +
           ", który nie jest adresem publicznym: ten komputer jest za drugim routerem albo za CGNAT "
           "dostawcy internetu. Znajomi z internetu nie połączą się z serwerem w ten sposób. Pomoże "
           "publiczny adres IPv4 od dostawcy internetu albo IPv6.";
}

// Worked example: port 8080 with HeldByOther and reason "NAT-PMP" gives "Router nie przekierował
// portu 8080: ten port jest już przekierowany na inny komputer. Wybierz inny port…", with no
// parentheses.
std::string RouterRefusedText(int port, router::AddOutcome refusal, const std::string& reason) {
    const std::string named = std::to_string(port);
    switch (refusal) {
        case router::AddOutcome::HeldByOther:
            // Under HeldByOther, the reason is left out when it is empty or exactly "NAT-PMP". Any
            // other reason is shown in parentheses.
            return "Router nie przekierował portu " + named + ": ten port jest już przekierowany na inny komputer" +
                   (reason.empty() || reason == "NAT-PMP" ? std::string() : " (" + reason + ")") +
                   ". Wybierz inny port w oknie „Ustawienia”.";
        // PortNotAllowed always shows the reason in parentheses, even when the reason is empty.
        case router::AddOutcome::PortNotAllowed:
            return "Router nie pozwala przekierować portu " + named + " (" + reason +
                   "). Wybierz inny port w oknie „Ustawienia” albo przekieruj go w routerze ręcznie.";
        // These outcomes fall out of the switch to the generic sentence below, which always has
        // the reason in parentheses.
        case router::AddOutcome::Added:
        case router::AddOutcome::OnlyPermanent:
        case router::AddOutcome::Failed: break;
    }
    return "Router nie przekierował portu " + named + " (" + reason + ").";
}

std::string RouterForwardedText(const std::string& protocol, const std::string& url, const std::string& secureUrl) {
    // The plain address always goes on the second line. The HTTPS address gets its own third line
    // only when secureUrl is not empty.
    std::string text = "Router przekierował porty na ten komputer (" + protocol + ").\n" + InternetAddressText(url);
    if (!secureUrl.empty()) {
        text += "\n" + InternetAddressText(secureUrl);
    }
    return text;
}

std::string RouterFailedText(const std::string& reason) {
    return "Router przestał odpowiadać (" + reason + "); przekierowanie portów może nie działać.";
}

std::string InternetAddressText(const std::string& url) { return "Adres w internecie: " + url; }

std::string DomainElsewhereText(const std::string& domain, const std::string& domainAddress,
                                const std::string& external) {
    return "Domena " + domain + " wskazuje na adres " + domainAddress + ", a router ma adres zewnętrzny " +
           external + ": certyfikat ACME nie zostanie wydany, dopóki wpis DNS domeny nie wskaże " + external + ".";
}

// The return value points at a string literal with static storage, so the pointer never dangles.
const char* StartStopCaption(ServerState state) { return state == ServerState::Stopped ? "&Start" : "&Stop"; }

std::string FolderListNotPrivateText(const std::string& path) {
    return "Nie można ograniczyć praw dostępu do pliku " + path + " (zawiera hasła) do samego właściciela.";
}

// Port, MessageTime and HttpsPort get wording tied to their fields in the settings dialog. Every
// other id is described with the key, minimum and maximum from its row in the option table.
std::string OptionOutOfRangeText(config::OptionId id) {
    switch (id) {
    case config::OptionId::Port:
        return "Pole „Port:” musi zawierać liczbę od 1 do 65535.";
    case config::OptionId::MessageTime:
        return "Pole „Czas wyświetlania informacji (w sekundach):” nie może zawierać liczby ujemnej.";
    case config::OptionId::HttpsPort:
        return "Pole „Port HTTPS:” musi zawierać liczbę od 1 do 65535 (0 wyłącza HTTPS).";
    default:
        break;
    }
    // The dialog's other controls cannot leave their range; a value set some other way is named
    // by its key.
    const config::OptionRow& row = config::RowOf(id);
    return "Opcja „" + std::string(row.Key) + "” musi mieć wartość od " + std::to_string(row.Min) + " do " +
           std::to_string(row.Max) + ".";
}

std::string HttpsPortSameAsHttpText() { return "Port HTTPS musi być inny niż port HTTP."; }

std::string CertificateFileNotAbsoluteText() {
    return "Pole „Plik certyfikatu:” musi zawierać pełną ścieżkę zaczynającą się od „/”.";
}

std::string KeyFileNotAbsoluteText() {
    return "Pole „Plik klucza:” musi zawierać pełną ścieżkę zaczynającą się od „/”.";
}

std::string AcmeDomainInvalidText() {
    return "Pole „Domena:” musi zawierać nazwę domeny, np. „mojadomena.ddns.net”.";
}

std::string AcmeDirectoryInvalidText() {
    return "Pole „Adres katalogu ACME:” musi zawierać adres zaczynający się od „https://”.";
}

std::string AcmeEmailInvalidText() { return "Pole „E-mail:” musi zawierać adres e-mail albo pozostać puste."; }

std::string FolderPathNotAbsoluteText(const std::string& path) {
    return "Pole „Ścieżka do folderu:” musi zawierać pełną ścieżkę zaczynającą się od „/”: „" + path + "”.";
}

// The summary from config sits between the usage line and the full stop with a blank line that
// this function adds after it.
std::string CommandLineHelpText() {
    return "Użycie: tolvex-mirrowind [OPCJE]\n" + config::ProgramSummaryText() +
           ".\n"
           "\n"
           "  --app-folder DIR  folder programu (conf, htdocs, httpd, logs, no-ip);\n"
           "                    domyślnie folder pliku programu, gdy ma on folder conf,\n"
           "                    a w przeciwnym razie ~/.local/share/tolvex-mirrowind\n"
           "                    ($XDG_DATA_HOME), założony przy pierwszym uruchomieniu\n"
           "  --headless        praca bez ikony przy zegarze i bez okien;\n"
           "                    komunikaty trafiają na standardowe wyjście błędów\n"
           "  --help            pokazuje ten opis\n"
           "  --version         pokazuje wersję programu\n";
}

std::string CommandLineRefusalText(const std::string& reason) {
    return reason + "\nUżyj --help, aby zobaczyć dostępne opcje.";
}

std::string UnknownOptionText(const std::string& option) { return "Nieznana opcja: " + option; }

std::string AppFolderOptionWithoutFolderText() { return "Opcja --app-folder wymaga nazwy folderu."; }

std::string ProgramFolderUnknownText() {
    return "Nie można ustalić folderu programu; podaj go opcją --app-folder.";
}

std::string ProgramFolderWithBackslashText(const std::string& folder) {
    // The "\\" in the literal is one backslash character. Plain ASCII quotes surround the folder
    // here, unlike the „” quotes of the other texts.
    return "Folder programu \"" + folder + "\" zawiera znak \\.";
}

// This text and DisplayNotAnsweringText begin with the program name and end with a newline, so
// each is a complete line.
std::string NoDisplayText() {
    return "tolvex-mirrowind: brak ekranu (nie ustawiono DISPLAY ani WAYLAND_DISPLAY), "
           "program działa bez okien, jak z opcją --headless.\n";
}

std::string DisplayNotAnsweringText(const std::string& display) {
    return "tolvex-mirrowind: ekran " + display + " nie odpowiada, program działa bez okien, jak z opcją --headless.\n";
}

}  // namespace tolvex::app
