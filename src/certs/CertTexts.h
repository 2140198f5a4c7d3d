#pragma once

#include <string>

namespace tolvex::certs {

// Every text of the certificate library, in UTF-8, Polish like the rest of the program. A
// failure reads "ACME: WHAT." or "Certyfikat HTTPS: WHAT."; the WHAT parts below have neither
// the prefix nor the full stop, so one part serves both.

// "ACME: WHAT."
std::string AcmeFailureText(const std::string& what);
// "Certyfikat HTTPS: WHAT."
std::string CertificateFailureText(const std::string& what);

// Parts shared by both kinds of failure.
std::string CannotCreateFolderText(const std::string& folder);
std::string CannotWriteFileText(const std::string& file);
std::string CannotReadFileText(const std::string& file);

// --- Obtaining a certificate from a CA: what the user is shown as it goes on.
std::string AcmeConnectingText(const std::string& directoryUrl);
std::string AcmeRegisteringText();
std::string AcmeOrderingText(const std::string& domain);
std::string AcmeVerifyingText(const std::string& domain);
std::string AcmeIssuingText(const std::string& domain);
std::string AcmeDownloadingText();
std::string AcmeIssuedText(const std::string& notAfterDate);
// A cancelled attempt, as a whole sentence with its prefix.
std::string AcmeCancelledText();

// The steps of obtaining, named in the accusative (what the CA refused, "serwer odrzucił ...")
// and in the genitive (what it did not finish in time, "serwer nie dokończył ...").
std::string RegistrationStepText();
std::string OrderStepText(const std::string& domain);
std::string OrderAwaitedText(const std::string& domain);
std::string VerificationStepText(const std::string& domain);
std::string VerificationAwaitedText(const std::string& domain);
std::string IssuingStepText(const std::string& domain);
std::string IssuingAwaitedText(const std::string& domain);
std::string DownloadStepText();

// What went wrong with the CA (parts for AcmeFailureText).
std::string ExternalAccountRequiredText(const std::string& directoryUrl);
std::string NoDirectoryText(const std::string& directoryUrl, long status);
std::string NoAccountAddressText();
std::string AccountDisabledText(const std::string& directoryUrl, const std::string& accountKeyFile);
std::string NoOrderAddressText(const std::string& domain);
std::string NoHttp01ChallengeText(const std::string& domain);
std::string NotFinishedText(const std::string& awaited, long long seconds);
std::string UnreadableCertificateText();
std::string CertificateNotMatchingText(const std::string& domain);
std::string CannotCreateCertificateKeyText();
std::string CannotCreateRequestText(const std::string& domain);
std::string NoNonceText(const std::string& newNonceUrl, long status);
// "serwer odrzucił WHAT", and with the CA's own sentence as a whole failure.
std::string RejectedText(const std::string& step);
std::string RejectedStatusText(const std::string& step, long status);
std::string RejectedWithDetailText(const std::string& step, const std::string& detailSentence);

// The account key and the signed requests.
std::string CannotHashText();
std::string CannotReadPublicKeyText();
std::string CannotCreateAccountKeyText();
std::string CannotReadAccountKeyText(const std::string& file);
std::string CannotSignRequestText();

// An answer of the CA that cannot be read: "ACME: nieprawidłowa odpowiedź serwera (KIND): WHY."
std::string BadReplyText(const std::string& kind, const std::string& why);
// The kinds of answer.
const char* DirectoryReplyName();
const char* AccountReplyName();
const char* OrderReplyName();
const char* AuthorizationReplyName();
const char* ChallengeReplyName();
const char* ProblemReplyName();
// Why it cannot be read.
std::string NotJsonObjectText();
std::string FieldWrongTypeText(const std::string& field);
std::string FieldMissingText(const std::string& field);
std::string FieldEmptyText(const std::string& field);
std::string FieldNotHttpAddressText(const std::string& field);
std::string UnknownStatusText(const std::string& shownStatus);
std::string BadTokenText();
// What the user entered, refused before a byte goes out.
std::string InvalidDomainText(const std::string& shownDomain);
std::string InvalidEmailText(const std::string& shownEmail);

// No answer at all: "nie można połączyć się z URL: WHY".
enum class ConnectionProblem {
    BadAddress,
    UnknownHost,
    Refused,
    TimedOut,
    Untrusted,
    NoTrustedCertificates,
    TlsFailed,
    Dropped,
    NotHttp,
    TooLarge,
};
std::string CannotConnectText(const std::string& url, const std::string& why);
std::string ConnectionProblemText(ConnectionProblem problem);
// Any other failure of the transfer library, by its code.
std::string OtherConnectionProblemText(int code);
std::string CannotPrepareConnectionText();

// The generated certificate (parts for CertificateFailureText).
std::string CannotComputeFingerprintText();
std::string CannotWriteExtensionText(const std::string& extension);
std::string CannotCreateKeyText();
std::string CannotCreateCertificateText();
std::string CannotWriteNameText(const std::string& commonName);
std::string CannotSignCertificateText();

// The notices of a running HTTPS, each a whole line.
std::string GeneratedCertificateText(const std::string& fingerprint);
std::string ReloadedCertificateText(const std::string& fingerprint);
std::string KeptPreviousCertificateText(const std::string& reloadError);

}  // namespace tolvex::certs
