#pragma once

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/types.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace tolvex::certs {

// What the certificate code of conf/tls shares: owners of OpenSSL objects, the PEM files
// read and written, and when a certificate is due to be made again. Nothing here throws:
// each caller says in its own words what failed.

template <typename T, void (*Free)(T*)>
struct OpenSslFreer {
    void operator()(T* pointer) const { Free(pointer); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslFreer<EVP_PKEY, EVP_PKEY_free>>;
using CertificatePtr = std::unique_ptr<X509, OpenSslFreer<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, OpenSslFreer<BIO, BIO_free_all>>;
using BignumPtr = std::unique_ptr<BIGNUM, OpenSslFreer<BIGNUM, BN_free>>;

inline constexpr std::time_t kDay = 24 * 60 * 60;
// A certificate is made (or asked for) again when fewer days than this remain.
inline constexpr std::time_t kRenewBefore = 30 * kDay;

// The first certificate of a PEM file; nullptr when there is none or it cannot be read.
CertificatePtr ReadCertificate(const std::string& path);
// The private key of a PEM file; nullptr when it cannot be read.
KeyPtr ReadKey(const std::string& path);
// The certificate of certificatePath when it and the key of keyPath can be read and belong
// together; nullptr otherwise.
CertificatePtr ReadCertificateWithKey(const std::string& certificatePath, const std::string& keyPath);
// A new ECDSA P-256 key; nullptr when OpenSSL cannot make one.
KeyPtr MakeP256Key();

// The end of the certificate's validity in unix seconds; 0 when it cannot be read.
std::time_t NotAfter(const X509* certificate);
// Whether more than kRenewBefore remains of the certificate at now.
bool FarFromItsEnd(const X509* certificate, std::time_t now);

// Writes a file through a temporary file of the given mode (fsynced, then renamed over the
// old one), so that a crash never leaves half a key; write returns 1 when it succeeded. False
// when anything failed; the temporary file is gone then.
bool WritePemFile(const std::string& path, mode_t mode, const std::function<int(BIO*)>& write);
// The private key as PKCS#8 PEM, through WritePemFile.
bool WriteKeyFile(const std::string& path, EVP_PKEY* key);

// Makes the folder (0700) unless it exists; false when it cannot be made.
bool MakePrivateFolder(const std::string& folder);

}  // namespace tolvex::certs
