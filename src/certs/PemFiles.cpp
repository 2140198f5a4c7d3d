/*
 * Thin wrappers over OpenSSL that read PEM certificates and keys, make P-256 keys, and judge a
 * certificate's remaining life. They also write PEM files through a synced temporary file that is
 * then renamed. Each function reports failure through nullptr, 0 or false and never throws.
 */
#include "certs/PemFiles.h"

#include <fcntl.h>
#include <openssl/ec.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/UniqueFd.h"

namespace tolvex::certs {
namespace {

// The BIO is nullptr when the file cannot be opened, and the readers below then return nullptr
// without reading.
BioPtr ReadFileBio(const std::string& path) { return BioPtr(BIO_new_file(path.c_str(), "r")); }

}  // namespace

CertificatePtr ReadCertificate(const std::string& path) {
    const BioPtr in = ReadFileBio(path);
    return CertificatePtr(in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr);
}

KeyPtr ReadKey(const std::string& path) {
    const BioPtr in = ReadFileBio(path);
    return KeyPtr(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr);
}

CertificatePtr ReadCertificateWithKey(const std::string& certificatePath, const std::string& keyPath) {
    CertificatePtr certificate = ReadCertificate(certificatePath);
    const KeyPtr key = ReadKey(keyPath);
    // X509_check_private_key rejects a key that does not match the certificate's public key, so a
    // mismatched pair reads as no certificate.
    if (!certificate || !key || X509_check_private_key(certificate.get(), key.get()) != 1) {
        return nullptr;
    }
    return certificate;
}

KeyPtr MakeP256Key() { return KeyPtr(EVP_EC_gen("P-256")); }

std::time_t NotAfter(const X509* certificate) {
    std::tm end{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &end) != 1) {
        return 0;
    }
    // timegm reads the tm as UTC. A notAfter that cannot be read gives 0, which FarFromItsEnd
    // treats as long past.
    return ::timegm(&end);
}

// With 31 days left, 2678400 exceeds 2592000 and the certificate is kept; with exactly 30 days it
// is not.
bool FarFromItsEnd(const X509* certificate, std::time_t now) { return NotAfter(certificate) - now > kRenewBefore; }

bool WritePemFile(const std::string& path, mode_t mode, const std::function<int(BIO*)>& write) {
    const std::string temporary = path + ".tmp";
    ::unlink(temporary.c_str());
    platform::UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd.IsValid()) {
        return false;
    }
    // BIO_NOCLOSE leaves the descriptor to UniqueFd, which closes it at Reset before the rename.
    const BioPtr out(BIO_new_fd(fd.Get(), BIO_NOCLOSE));
    const bool written = out && write(out.get()) == 1 && BIO_flush(out.get()) == 1 && ::fsync(fd.Get()) == 0;
    fd.Reset();
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool WriteKeyFile(const std::string& path, EVP_PKEY* key) {
    return WritePemFile(path, 0600, [key](BIO* out) {
        return PEM_write_bio_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

// An existing path counts as success and keeps whatever mode it already has.
bool MakePrivateFolder(const std::string& folder) { return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST; }

}  // namespace tolvex::certs
