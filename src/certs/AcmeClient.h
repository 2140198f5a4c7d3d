#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "certs/AcmeError.h"
#include "request/AcmeChallenges.h"

namespace tolvex::certs {

// Where a certificate is asked for when no other CA directory is set.
inline constexpr const char* kDefaultAcmeDirectory = "https://acme-v02.api.letsencrypt.org/directory";

// What to obtain: a certificate for one domain from the CA whose directory address is given
// (kDefaultAcmeDirectory when empty), the account made with the e-mail address as its
// contact (none when empty), the files kept in TlsFolder (conf/tls).
struct AcmeRequest {
    std::string Domain;
    std::string DirectoryUrl;
    std::string Email;
    std::string TlsFolder;
    // Waits, within a bound of its own, until the challenge's answer can be reached from the
    // internet (the home router has answered for port 80); called right before the CA is
    // told to look. Empty: reachable as it is.
    std::function<void(const std::atomic<bool>& cancelled)> BeforeChallenge;
};

// A certificate at hand: its chain (leaf first, PEM) and key files, and the end of its
// validity (unix seconds).
struct AcmeCertificate {
    std::string ChainPath;
    std::string KeyPath;
    std::int64_t NotAfter = 0;
};

// Obtains a certificate from an ACME CA (RFC 8555) with the http-01 challenge, which the
// program's own HTTP port answers from challenges: the CA must reach port 80 of the domain
// (or whatever its http-01 port is) and find this program there.
//
// The steps: the directory, a nonce, the account (its ECDSA P-256 key made once and kept in
// TlsFolder/acme-account.key, 0600; the terms of service agreed to), an order for the domain,
// its authorization answered by putting the token into challenges and telling the CA to look,
// then a new P-256 key and a CSR to finalize the order with, and the chain downloaded.
// Waiting for the CA is bounded (90 s per wait; its Retry-After honoured up to 10 s). The
// result lands in TlsFolder as acme-cert.pem and acme-key.pem (the key 0600, first), each
// through a temporary file renamed over the old one. The token is taken out of challenges
// again however Obtain ends.
class AcmeClient {
public:
    // progress receives one Polish line per step ("ACME: rejestracja konta…", ...,
    // "ACME: certyfikat wydany, ważny do DATE."); called on the thread that runs Obtain.
    AcmeClient(request::AcmeChallenges& challenges, std::function<void(const std::string&)> progress);

    // Blocks until the certificate is written (seconds with a live CA): meant for a worker
    // thread. cancelled is checked between steps and while waiting or transferring; once set,
    // Obtain throws AcmeCancelled soon. Every failure throws AcmeError with a Polish text that
    // names the step, with the server's own explanation when it gave one (e.g. "ACME: serwer
    // odrzucił weryfikację domeny DOMAIN: DETAIL."); the files already there stay untouched.
    AcmeCertificate Obtain(const AcmeRequest& request, const std::atomic<bool>& cancelled);

private:
    request::AcmeChallenges& challenges_;
    std::function<void(const std::string&)> progress_;
};

// The certificate obtained before (TlsFolder/acme-cert.pem with acme-key.pem) when both can be
// read, belong together, name the domain and more than 30 days remain of it at now; nullopt
// otherwise, when Obtain is due.
std::optional<AcmeCertificate> CurrentAcmeCertificate(const std::string& tlsFolder, const std::string& domain,
                                                      std::time_t now = std::time(nullptr));

// Whether the certificate of a PEM file is due to be renewed: the file is missing or
// unreadable, or 30 days or fewer remain of it at now.
bool NeedsRenewal(const std::string& certificatePath, std::time_t now = std::time(nullptr));

}  // namespace tolvex::certs
