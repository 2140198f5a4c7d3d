/*
 * Builds a DER certificate signing request for one domain with OpenSSL, holding the request and
 * its extension stack in unique_ptrs that free them on every exit, including throws. The domain
 * goes into both the subject CN and a single DNS subjectAltName, and the request is signed with
 * the given key over SHA-256.
 */
#include "certs/AcmeCsr.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "certs/AcmeError.h"
#include "certs/PemFiles.h"

namespace tolvex::certs {
namespace {

using RequestPtr = std::unique_ptr<X509_REQ, OpenSslFreer<X509_REQ, X509_REQ_free>>;

void FreeExtensions(STACK_OF(X509_EXTENSION) * extensions) {
    sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
}
using ExtensionsPtr = std::unique_ptr<STACK_OF(X509_EXTENSION), OpenSslFreer<STACK_OF(X509_EXTENSION), FreeExtensions>>;

}  // namespace

std::string MakeCsr(EVP_PKEY* key, const std::string& domain) {
    const RequestPtr request(X509_REQ_new());
    const ExtensionsPtr extensions(sk_X509_EXTENSION_new_null());
    X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, ("DNS:" + domain).c_str());
    // When the push fails, the extension is still this code's to free; names is set to null so the
    // check below throws.
    if (names != nullptr && extensions && sk_X509_EXTENSION_push(extensions.get(), names) == 0) {
        X509_EXTENSION_free(names);
        names = nullptr;
    }
    X509_NAME* subject = request ? X509_REQ_get_subject_name(request.get()) : nullptr;
    // Any failed step throws the same message, so a caller cannot tell which OpenSSL call refused.
    if (!request || !extensions || names == nullptr || X509_REQ_set_version(request.get(), X509_REQ_VERSION_1) != 1 ||
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(domain.c_str()),
                                   -1, -1, 0) != 1 ||
        X509_REQ_add_extensions(request.get(), extensions.get()) != 1 || X509_REQ_set_pubkey(request.get(), key) != 1 ||
        X509_REQ_sign(request.get(), key, EVP_sha256()) == 0) {
        throw AcmeError("ACME: nie można utworzyć żądania certyfikatu dla " + domain + ".");
    }
    // Written into our own buffer: OpenSSL's free macro would put this file's path into the
    // program.
    const int length = i2d_X509_REQ(request.get(), nullptr);
    if (length <= 0) {
        throw AcmeError("ACME: nie można utworzyć żądania certyfikatu dla " + domain + ".");
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    // The first call only measured the length; this one writes into the string and advances out,
    // so its result must equal that length.
    if (i2d_X509_REQ(request.get(), &out) != length) {
        throw AcmeError("ACME: nie można utworzyć żądania certyfikatu dla " + domain + ".");
    }
    return bytes;
}

}  // namespace tolvex::certs
