/*
 * Builds the Polish user-facing sentences of the certificate code: progress lines, failure texts
 * and the parts they are made from. Most functions return a fragment that reads as the middle of a
 * sentence; AcmeFailureText and CertificateFailureText add the prefix and the full stop. The same
 * sentences are also written as literals in AcmeMessages.cpp, AcmeSession.cpp and
 * AcmeTransport.cpp, so changing a wording here does not change those messages.
 */
#include "certs/CertTexts.h"

namespace tolvex::certs {
namespace {

// A quoted name inside a sentence, in Polish quotation marks.
std::string Quoted(const std::string& name) { return "„" + name + "”"; }

// The leading space lets the status follow a sentence directly. Example: NoDirectoryText(url, 404)
// ends with "pod adresem URL (kod HTTP 404)".
std::string HttpStatus(long status) { return " (kod HTTP " + std::to_string(status) + ")"; }

}  // namespace

// Adds "ACME: " and a single full stop; what must not already end in one.
std::string AcmeFailureText(const std::string& what) { return "ACME: " + what + "."; }
// Example: CertificateFailureText(CannotReadFileText("x")) gives "Certyfikat HTTPS: nie można
// odczytać pliku x.".
std::string CertificateFailureText(const std::string& what) { return "Certyfikat HTTPS: " + what + "."; }

std::string CannotCreateFolderText(const std::string& folder) { return "nie można utworzyć folderu " + folder; }
std::string CannotWriteFileText(const std::string& file) { return "nie można zapisać pliku " + file; }
std::string CannotReadFileText(const std::string& file) { return "nie można odczytać pliku " + file; }

std::string AcmeConnectingText(const std::string& directoryUrl) {
    return "ACME: łączenie z serwerem " + directoryUrl + "…";
}
std::string AcmeRegisteringText() { return "ACME: rejestracja konta…"; }
std::string AcmeOrderingText(const std::string& domain) { return "ACME: zamawianie certyfikatu dla " + domain + "…"; }
std::string AcmeVerifyingText(const std::string& domain) { return "ACME: weryfikacja domeny " + domain + "…"; }
std::string AcmeIssuingText(const std::string& domain) { return "ACME: wystawianie certyfikatu dla " + domain + "…"; }
std::string AcmeDownloadingText() { return "ACME: pobieranie certyfikatu…"; }
std::string AcmeIssuedText(const std::string& notAfterDate) {
    // AcmeFailureText is used here only for its prefix and full stop; the text reports success.
    return AcmeFailureText("certyfikat wydany, ważny do " + notAfterDate);
}
// Gives the same sentence that ThrowAcmeCancelled throws.
std::string AcmeCancelledText() { return AcmeFailureText("przerwano uzyskiwanie certyfikatu"); }

// The *StepText fragments are in the accusative, to follow "serwer odrzucił" in RejectedText.
std::string RegistrationStepText() { return "rejestrację konta"; }
std::string OrderStepText(const std::string& domain) { return "zamówienie certyfikatu dla " + domain; }
// The *AwaitedText fragments are in the genitive, to follow "nie dokończył" in NotFinishedText.
std::string OrderAwaitedText(const std::string& domain) { return "zamówienia certyfikatu dla " + domain; }
std::string VerificationStepText(const std::string& domain) { return "weryfikację domeny " + domain; }
std::string VerificationAwaitedText(const std::string& domain) { return "weryfikacji domeny " + domain; }
std::string IssuingStepText(const std::string& domain) { return "wystawienie certyfikatu dla " + domain; }
std::string IssuingAwaitedText(const std::string& domain) { return "wystawienia certyfikatu dla " + domain; }
std::string DownloadStepText() { return "pobranie certyfikatu"; }

std::string ExternalAccountRequiredText(const std::string& directoryUrl) {
    // The directory URL appears as given, not in quotation marks.
    return "serwer " + directoryUrl + " wymaga powiązania z kontem zewnętrznym (EAB), którego program nie obsługuje";
}
std::string NoDirectoryText(const std::string& directoryUrl, long status) {
    return "serwer nie podał katalogu pod adresem " + directoryUrl + HttpStatus(status);
}
std::string NoAccountAddressText() { return "serwer nie podał adresu konta"; }
std::string AccountDisabledText(const std::string& directoryUrl, const std::string& accountKeyFile) {
    // Names the key file so the user can remove it; a new account is then registered with a new
    // key.
    return "konto programu na serwerze " + directoryUrl + " jest wyłączone; usuń plik " + accountKeyFile +
           ", aby założyć nowe";
}
std::string NoOrderAddressText(const std::string& domain) {
    return "serwer nie podał adresu zamówienia certyfikatu dla " + domain;
}
std::string NoHttp01ChallengeText(const std::string& domain) {
    return "serwer nie oferuje weryfikacji http-01 dla domeny " + domain;
}
std::string NotFinishedText(const std::string& awaited, long long seconds) {
    // Example: NotFinishedText(OrderAwaitedText("a.com"), 90) gives "serwer nie dokończył
    // zamówienia certyfikatu dla a.com w ciągu 90 s".
    return "serwer nie dokończył " + awaited + " w ciągu " + std::to_string(seconds) + " s";
}
std::string UnreadableCertificateText() { return "serwer przysłał nieczytelny certyfikat"; }
std::string CertificateNotMatchingText(const std::string& domain) {
    return "serwer przysłał certyfikat, który nie pasuje do zamówienia dla " + domain;
}
std::string CannotCreateCertificateKeyText() { return "nie można utworzyć klucza certyfikatu"; }
std::string CannotCreateRequestText(const std::string& domain) {
    return "nie można utworzyć żądania certyfikatu dla " + domain;
}
std::string NoNonceText(const std::string& newNonceUrl, long status) {
    return "serwer nie podał jednorazowego numeru żądania (nonce) pod adresem " + newNonceUrl + HttpStatus(status);
}
std::string RejectedText(const std::string& step) { return "serwer odrzucił " + step; }
// Example: RejectedStatusText(DownloadStepText(), 403) gives "serwer odrzucił pobranie certyfikatu
// (kod HTTP 403)".
std::string RejectedStatusText(const std::string& step, long status) { return RejectedText(step) + HttpStatus(status); }
std::string RejectedWithDetailText(const std::string& step, const std::string& detailSentence) {
    // The "ACME: " prefix is added here, and no full stop is added, because detailSentence must
    // already end its sentence, as AsSentenceEnd's result does.
    return "ACME: " + RejectedText(step) + ": " + detailSentence;
}

std::string CannotHashText() { return "nie można policzyć skrótu SHA-256"; }
std::string CannotReadPublicKeyText() { return "nie można odczytać klucza publicznego konta"; }
std::string CannotCreateAccountKeyText() { return "nie można utworzyć klucza konta"; }
std::string CannotReadAccountKeyText(const std::string& file) {
    return "nie można odczytać klucza konta ECDSA P-256 z pliku " + file;
}
std::string CannotSignRequestText() { return "nie można podpisać żądania"; }

std::string BadReplyText(const std::string& kind, const std::string& why) {
    // Gives the same shape as Reader::Fail: "ACME: nieprawidłowa odpowiedź serwera (KIND): WHY.".
    return AcmeFailureText("nieprawidłowa odpowiedź serwera (" + kind + "): " + why);
}
// These reply names are the kinds shown in the parentheses of BadReplyText.
const char* DirectoryReplyName() { return "katalog"; }
const char* AccountReplyName() { return "konto"; }
const char* OrderReplyName() { return "zamówienie"; }
const char* AuthorizationReplyName() { return "autoryzacja"; }
const char* ChallengeReplyName() { return "wyzwanie"; }
const char* ProblemReplyName() { return "opis błędu"; }
std::string NotJsonObjectText() { return "to nie jest obiekt JSON"; }
std::string FieldWrongTypeText(const std::string& field) { return "pole " + Quoted(field) + " ma zły typ"; }
std::string FieldMissingText(const std::string& field) { return "brak pola " + Quoted(field); }
std::string FieldEmptyText(const std::string& field) { return "pole " + Quoted(field) + " jest puste"; }
std::string FieldNotHttpAddressText(const std::string& field) {
    return "pole " + Quoted(field) + " nie jest adresem http ani https";
}
// The status should already be cut for display; this function only quotes it.
std::string UnknownStatusText(const std::string& shownStatus) { return "nieznany stan " + Quoted(shownStatus); }
std::string BadTokenText() { return "token wyzwania http-01 zawiera niedozwolone znaki"; }
std::string InvalidDomainText(const std::string& shownDomain) {
    return "nieprawidłowa nazwa domeny " + Quoted(shownDomain);
}
std::string InvalidEmailText(const std::string& shownEmail) { return "nieprawidłowy adres e-mail " + Quoted(shownEmail); }

std::string CannotConnectText(const std::string& url, const std::string& why) {
    return "nie można połączyć się z " + url + ": " + why;
}
std::string ConnectionProblemText(ConnectionProblem problem) {
    // Each ConnectionProblem matches the text Why gives for the corresponding libcurl codes.
    switch (problem) {
        case ConnectionProblem::BadAddress: return "nieprawidłowy adres (dozwolone są adresy http:// i https://)";
        case ConnectionProblem::UnknownHost: return "nie znaleziono nazwy serwera";
        case ConnectionProblem::Refused: return "serwer nie przyjmuje połączeń";
        case ConnectionProblem::TimedOut: return "serwer nie odpowiedział w wyznaczonym czasie";
        case ConnectionProblem::Untrusted: return "certyfikat serwera nie jest zaufany";
        case ConnectionProblem::NoTrustedCertificates:
            return "nie można odczytać zaufanych certyfikatów (SSL_CERT_FILE, SSL_CERT_DIR)";
        case ConnectionProblem::TlsFailed: return "nieudane połączenie TLS";
        case ConnectionProblem::Dropped: return "serwer przerwał połączenie";
        case ConnectionProblem::NotHttp: return "serwer nie odpowiada według HTTP";
        case ConnectionProblem::TooLarge: return "odpowiedź serwera jest za duża";
    }
    // Reached only for a value outside the enumerators; it yields an empty text.
    return {};
}
// The generic text for libcurl codes that have no ConnectionProblem of their own.
std::string OtherConnectionProblemText(int code) { return "błąd połączenia (kod libcurl " + std::to_string(code) + ")"; }
std::string CannotPrepareConnectionText() { return "nie można przygotować połączenia HTTP"; }

std::string CannotComputeFingerprintText() { return "nie można policzyć odcisku certyfikatu"; }
std::string CannotWriteExtensionText(const std::string& extension) {
    return "nie można zapisać rozszerzenia " + Quoted(extension);
}
std::string CannotCreateKeyText() { return "nie można utworzyć klucza ECDSA P-256"; }
std::string CannotCreateCertificateText() { return "nie można utworzyć certyfikatu"; }
std::string CannotWriteNameText(const std::string& commonName) {
    return "nie można zapisać nazwy " + Quoted(commonName) + " w certyfikacie";
}
std::string CannotSignCertificateText() { return "nie można podpisać certyfikatu"; }

std::string GeneratedCertificateText(const std::string& fingerprint) {
    return "HTTPS: wygenerowano nowy certyfikat, odcisk SHA-256: " + fingerprint;
}
std::string ReloadedCertificateText(const std::string& fingerprint) {
    return "HTTPS: wczytano nowy certyfikat z plików, odcisk SHA-256: " + fingerprint;
}
std::string KeptPreviousCertificateText(const std::string& reloadError) {
    // reloadError is expected to be a complete sentence with its own full stop. Example: with
    // CertificateFailureText(CannotReadFileText("x")) the result reads "Certyfikat HTTPS: nie
    // można odczytać pliku x. HTTPS działa dalej z poprzednim certyfikatem."
    return reloadError + " HTTPS działa dalej z poprzednim certyfikatem.";
}

}  // namespace tolvex::certs
