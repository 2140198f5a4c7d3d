#pragma once

#include <map>
#include <string>
#include <string_view>

#include "certs/PemFiles.h"

namespace tolvex::certs {

// Base64url without padding (RFC 7515 section 2), as every binary field of ACME is written.
std::string Base64Url(std::string_view bytes);

// The RFC 7638 thumbprint of a JWK given by its required members (for EC "crv", "kty", "x",
// "y"; for RSA "e", "kty", "n"): base64url of the SHA-256 of their JSON in lexicographic
// order without blanks.
std::string JwkThumbprint(const std::map<std::string, std::string>& requiredMembers);

// The key an ACME account is known by: ECDSA P-256, signing with ES256.
class AcmeAccountKey {
public:
    explicit AcmeAccountKey(KeyPtr key);

    // The key kept in path; when there is no such file, a new key written there (0600) first.
    // A file that is there but cannot be read as a P-256 key is never replaced (the account
    // would be lost): throws AcmeError naming it, as for a file that cannot be written.
    static AcmeAccountKey LoadOrCreate(const std::string& path);

    // The public key as a JWK's required members: crv "P-256", kty "EC", x and y (32 bytes
    // each, base64url).
    std::map<std::string, std::string> JwkMembers() const;
    // JwkThumbprint of JwkMembers, the second half of every key authorization.
    std::string Thumbprint() const;
    // The ES256 signature of data (SHA-256, ECDSA): r and s as 32 bytes each, 64 in all.
    std::string Sign(std::string_view data) const;

private:
    KeyPtr key_;
};

// The body of an ACME POST (RFC 8555 section 6.2): a JWS in flattened JSON form whose
// protected header holds alg ES256, the nonce, the url and, while the account has no URL
// yet (empty kid), the account's public key as "jwk", else "kid". payload is sent as it is;
// empty for a POST-as-GET.
std::string SignedAcmeRequest(const AcmeAccountKey& key, std::string_view url, std::string_view nonce,
                              std::string_view kid, std::string_view payload);

}  // namespace tolvex::certs
