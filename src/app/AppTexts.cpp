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
    const std::string* text = &SettingsSavedText();
    switch (kind) {
        case AnnouncementKind::ServerStarted: text = &ServerStartedText(); break;
        case AnnouncementKind::ServerStopped: text = &ServerStoppedText(); break;
        case AnnouncementKind::ServerRestarted: text = &ServerRestartedText(); break;
        case AnnouncementKind::SettingsSaved:
        case AnnouncementKind::Https:
        case AnnouncementKind::Router: break;
    }
    Announcement announcement;
    announcement.Kind = kind;
    announcement.Text = *text;
    return announcement;
}

std::string HttpsPortTakenText(int port) {
    return "Nie można uruchomić HTTPS: port " + std::to_string(port) +
           " jest już zajęty przez inny program. HTTP działa dalej; wybierz inny port HTTPS w oknie „Ustawienia”.";
}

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

std::string RouterRefusedText(int port, router::AddOutcome refusal, const std::string& reason) {
    const std::string named = std::to_string(port);
    switch (refusal) {
        case router::AddOutcome::HeldByOther:
            return "Router nie przekierował portu " + named + ": ten port jest już przekierowany na inny komputer" +
                   (reason.empty() || reason == "NAT-PMP" ? std::string() : " (" + reason + ")") +
                   ". Wybierz inny port w oknie „Ustawienia”.";
        case router::AddOutcome::PortNotAllowed:
            return "Router nie pozwala przekierować portu " + named + " (" + reason +
                   "). Wybierz inny port w oknie „Ustawienia” albo przekieruj go w routerze ręcznie.";
        case router::AddOutcome::Added:
        case router::AddOutcome::OnlyPermanent:
        case router::AddOutcome::Failed: break;
    }
    return "Router nie przekierował portu " + named + " (" + reason + ").";
}

std::string RouterForwardedText(const std::string& protocol, const std::string& url, const std::string& secureUrl) {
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

const char* StartStopCaption(ServerState state) { return state == ServerState::Stopped ? "&Start" : "&Stop"; }

std::string FolderListNotPrivateText(const std::string& path) {
    return "Nie można ograniczyć praw dostępu do pliku " + path + " (zawiera hasła) do samego właściciela.";
}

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
    const config::OptionSpec& row = config::Spec(id);
    return "Opcja „" + std::string(row.Key) + "” musi mieć wartość od " + std::to_string(row.Min) + " do " +
           std::to_string(row.Max) + ".";
}

}  // namespace tolvex::app
