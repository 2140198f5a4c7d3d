#pragma once

#include <openssl/evp.h>

#include <string>

namespace tolvex::certs {

// The certificate signing request sent to finalize an order: subject CN the domain, a
// subjectAltName extension with the domain as its one dNSName, signed by key with SHA-256;
// DER bytes. Throws AcmeError.
std::string MakeCsr(EVP_PKEY* key, const std::string& domain);

}  // namespace tolvex::certs
