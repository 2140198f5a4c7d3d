/*
 * Creates or reuses a self-signed P-256 server certificate in a folder, and computes SHA-256
 * fingerprints of PEM certificates. EnsureSelfSignedCertificate keeps the stored pair when it
 * matches and has more than 30 days left. Otherwise it builds a key and a one-year certificate
 * naming the given hosts and addresses, and writes both. Failures throw CertificateError with a
 * Polish sentence.
 */
#include "certs/SelfSignedCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "certs/PemFiles.h"

namespace tolvex::certs {
namespace {

using ExtensionPtr = std::unique_ptr<X509_EXTENSION, OpenSslFreer<X509_EXTENSION, X509_EXTENSION_free>>;

constexpr std::time_t kValidity = 365 * kDay;

// Prefixes the part with "Certyfikat HTTPS: " and adds the full stop, the shape the header's texts
// describe.
[[noreturn]] void Fail(const std::string& what) { throw CertificateError("Certyfikat HTTPS: " + what + "."); }

std::string CertificateFile(const std::string& folder) { return folder + "/cert.pem"; }
std::string KeyFile(const std::string& folder) { return folder + "/key.pem"; }

// Each digest byte becomes two uppercase hex digits, with a colon between bytes: 0xA7 gives "A7",
// and the 32 bytes of SHA-256 give 95 characters.
std::string Fingerprint(const X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
        Fail("nie można policzyć odcisku certyfikatu");
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        if (i > 0) {
            text.push_back(':');
        }
        text.push_back(kHex[digest[i] >> 4]);
        text.push_back(kHex[digest[i] & 0x0F]);
    }
    return text;
}

void AddExtension(X509* certificate, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are both the certificate itself, which lets "hash" derive the subject key
    // identifier from its own public key. No config database is attached.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    if (!extension || X509_add_ext(certificate, extension.get(), -1) != 1) {
        Fail("nie można zapisać rozszerzenia „" + value + "”");
    }
}

KeyPtr MakeKey() {
    KeyPtr key = MakeP256Key();
    if (!key) {
        Fail("nie można utworzyć klucza ECDSA P-256");
    }
    return key;
}

CertificatePtr MakeCertificate(EVP_PKEY* key, const std::string& hostName, const std::vector<std::string>& dnsNames,
                               const std::vector<std::string>& ipAddresses, std::time_t now) {
    CertificatePtr certificate(X509_new());
    const BignumPtr serial(BN_new());
    // The serial is 127 random bits, so it stays positive and within 16 bytes. Validity starts a
    // day before now, for clocks that run behind, and lasts 365 days.
    if (!certificate || !serial || X509_set_version(certificate.get(), X509_VERSION_3) != 1 ||
        BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) == nullptr ||
        ASN1_TIME_set(X509_getm_notBefore(certificate.get()), now - kDay) == nullptr ||
        ASN1_TIME_set(X509_getm_notAfter(certificate.get()), now + kValidity) == nullptr ||
        X509_set_pubkey(certificate.get(), key) != 1) {
        Fail("nie można utworzyć certyfikatu");
    }
    X509_NAME* name = X509_get_subject_name(certificate.get());
    // An empty host name falls back to localhost. The subject doubles as issuer, which makes the
    // certificate self-signed.
    const std::string commonName = hostName.empty() ? std::string("localhost") : hostName;
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) != 1 ||
        X509_set_issuer_name(certificate.get(), name) != 1) {
        Fail("nie można zapisać nazwy „" + commonName + "” w certyfikacie");
    }
    std::string alternatives;
    for (const std::string& dns : dnsNames) {
        alternatives += (alternatives.empty() ? "DNS:" : ",DNS:") + dns;
    }
    for (const std::string& ip : ipAddresses) {
        alternatives += (alternatives.empty() ? "IP:" : ",IP:") + ip;
    }
    AddExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate.get(), NID_key_usage, "critical,digitalSignature");
    AddExtension(certificate.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(certificate.get(), NID_subject_key_identifier, "hash");
    // With no names or addresses at all, the subject alternative name extension is left out.
    if (!alternatives.empty()) {
        AddExtension(certificate.get(), NID_subject_alt_name, alternatives);
    }
    // X509_sign returns the signature size, so only 0 means failure.
    if (X509_sign(certificate.get(), key, EVP_sha256()) == 0) {
        Fail("nie można podpisać certyfikatu");
    }
    return certificate;
}

}  // namespace

CertificateSummary EnsureSelfSignedCertificate(const std::string& tlsFolder, const std::string& hostName,
                                               const std::vector<std::string>& dnsNames,
                                               const std::vector<std::string>& ipAddresses, std::time_t now) {
    const std::string certificateFile = CertificateFile(tlsFolder);
    const std::string keyFile = KeyFile(tlsFolder);
    // The pair is reused only if both files read, the key matches, and more than 30 days remain;
    // anything else makes a new pair.
    if (const CertificatePtr kept = ReadCertificateWithKey(certificateFile, keyFile);
        kept && FarFromItsEnd(kept.get(), now)) {
        return {Fingerprint(kept.get()), NotAfter(kept.get()), false};
    }

    if (!MakePrivateFolder(tlsFolder)) {
        Fail("nie można utworzyć folderu " + tlsFolder);
    }
    const KeyPtr key = MakeKey();
    const CertificatePtr certificate = MakeCertificate(key.get(), hostName, dnsNames, ipAddresses, now);
    // The key first: a certificate never stands beside a key it does not belong to for long,
    // and a start that finds them apart makes both anew.
    if (!WriteKeyFile(keyFile, key.get())) {
        Fail("nie można zapisać pliku " + keyFile);
    }
    // The certificate is written 0644, readable by others, while WriteKeyFile keeps the key at
    // 0600.
    if (!WritePemFile(certificateFile, 0644, [&](BIO* out) { return PEM_write_bio_X509(out, certificate.get()); })) {
        Fail("nie można zapisać pliku " + certificateFile);
    }
    // The summary's third field is true only on this path, which tells the caller the files were
    // just replaced.
    return {Fingerprint(certificate.get()), NotAfter(certificate.get()), true};
}

// Only the first certificate of the file is hashed, and a missing or unreadable file throws.
std::string CertificateFingerprint(const std::string& certificatePemFile) {
    const CertificatePtr certificate = ReadCertificate(certificatePemFile);
    if (!certificate) {
        Fail("nie można odczytać pliku " + certificatePemFile);
    }
    return Fingerprint(certificate.get());
}

}  // namespace tolvex::certs
