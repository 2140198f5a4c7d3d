#pragma once

#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvex::certs {

// A certificate that cannot be made, read or written; the message is Polish and names the file.
class CertificateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a visitor is shown to check the certificate by: its SHA-256 fingerprint
// ("AB:CD:..."), and the end of its validity.
struct CertificateSummary {
    std::string Fingerprint;
    std::time_t NotAfter = 0;
    bool MadeNow = false;  // made by this call (none there, unusable, or near its end)
};

// The generated certificate of the HTTPS port: a self-signed ECDSA P-256 certificate for the
// host name (its common name), the given names and addresses, valid one year from now. It is
// kept as cert.pem and key.pem in tlsFolder (the key 0600, both written through a temporary
// file so a crash never leaves half a key), and kept while it is readable, its key matches
// and more than 30 days remain; otherwise it is made anew. Throws CertificateError.
CertificateSummary EnsureSelfSignedCertificate(const std::string& tlsFolder, const std::string& hostName,
                                               const std::vector<std::string>& dnsNames,
                                               const std::vector<std::string>& ipAddresses, std::time_t now);

// The SHA-256 fingerprint of the certificate in a PEM file, as "AB:CD:..." (95 characters).
// Throws CertificateError when it cannot be read.
std::string CertificateFingerprint(const std::string& certificatePemFile);

}  // namespace tolvex::certs
