/*
 * Supplies the JWS pieces that ACME requests need: base64url encoding, the JWK thumbprint, and an
 * ECDSA P-256 account key. The key loads or creates its file, exposes its public key as JWK
 * members and signs with ES256. SignedAcmeRequest ties these together: it builds the protected
 * header, encodes header and payload, signs their dot-joined form and emits flattened JSON.
 * Failures throw AcmeError with a Polish message through Fail.
 */
#include "certs/AcmeJws.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "certs/AcmeError.h"

namespace tolvex::certs {
namespace {

using Json = nlohmann::json;
using SignaturePtr = std::unique_ptr<ECDSA_SIG, OpenSslFreer<ECDSA_SIG, ECDSA_SIG_free>>;
using DigestContextPtr = std::unique_ptr<EVP_MD_CTX, OpenSslFreer<EVP_MD_CTX, EVP_MD_CTX_free>>;

// Byte length of a P-256 coordinate and of each of r and s; shorter values are left-padded with
// zeros to this length.
constexpr int kCoordinateBytes = 32;

[[noreturn]] void Fail(const std::string& what) { throw AcmeError("ACME: " + what + "."); }

// Returns the raw digest bytes, not hex, as base64url encoding of the thumbprint needs.
std::string Sha256(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        Fail("nie można policzyć skrótu SHA-256");
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

// Checks both the key type and the curve name, so an RSA key or an EC key on another curve is
// refused.
bool IsP256Key(EVP_PKEY* key) {
    char group[32] = {};
    return EVP_PKEY_is_a(key, "EC") == 1 &&
           EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, nullptr) == 1 &&
           std::string_view(group) == "prime256v1";
}

std::string Coordinate(EVP_PKEY* key, const char* name) {
    BIGNUM* raw = nullptr;
    // The BIGNUM handed out by OpenSSL is owned here, hence the BignumPtr; BN_bn2binpad fails when
    // the value does not fit in 32 bytes.
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1) {
        Fail("nie można odczytać klucza publicznego konta");
    }
    const BignumPtr value(raw);
    std::string bytes(kCoordinateBytes, '\0');
    if (BN_bn2binpad(value.get(), reinterpret_cast<unsigned char*>(bytes.data()), kCoordinateBytes) !=
        kCoordinateBytes) {
        Fail("nie można odczytać klucza publicznego konta");
    }
    return bytes;
}

}  // namespace

std::string Base64Url(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string text;
    // Reserves the padded length: 4 bytes reserve 8 but produce 6 characters, 4 for the full group
    // and 2 for the one leftover byte.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned group = static_cast<unsigned char>(bytes[i]) << 16 |
                               static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) {
            text.push_back(kAlphabet[(group >> shift) & 0x3F]);
        }
    }
    const std::size_t rest = bytes.size() - i;
    // A leftover of r bytes yields r+1 characters and no padding: one byte gives 2, two bytes give
    // 3.
    if (rest > 0) {
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) {
            group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        for (std::size_t k = 0; k <= rest; ++k) {
            text.push_back(kAlphabet[(group >> (18 - 6 * k)) & 0x3F]);
        }
    }
    return text;
}

std::string JwkThumbprint(const std::map<std::string, std::string>& requiredMembers) {
    // A json object keeps its members sorted by name, and dump() writes no blanks.
    return Base64Url(Sha256(Json(requiredMembers).dump()));
}

AcmeAccountKey::AcmeAccountKey(KeyPtr key) : key_(std::move(key)) {}

AcmeAccountKey AcmeAccountKey::LoadOrCreate(const std::string& path) {
    struct stat status {};
    // Only a missing file (ENOENT) leads to a new key; any other stat failure falls through to
    // reading, which throws if the key cannot be read.
    if (::stat(path.c_str(), &status) != 0 && errno == ENOENT) {
        KeyPtr key = MakeP256Key();
        if (!key) {
            Fail("nie można utworzyć klucza konta");
        }
        if (!WriteKeyFile(path, key.get())) {
            Fail("nie można zapisać pliku " + path);
        }
        return AcmeAccountKey(std::move(key));
    }
    KeyPtr key = ReadKey(path);
    if (!key || !IsP256Key(key.get())) {
        Fail("nie można odczytać klucza konta ECDSA P-256 z pliku " + path);
    }
    return AcmeAccountKey(std::move(key));
}

std::map<std::string, std::string> AcmeAccountKey::JwkMembers() const {
    return {{"crv", "P-256"},
            {"kty", "EC"},
            {"x", Base64Url(Coordinate(key_.get(), OSSL_PKEY_PARAM_EC_PUB_X))},
            {"y", Base64Url(Coordinate(key_.get(), OSSL_PKEY_PARAM_EC_PUB_Y))}};
}

std::string AcmeAccountKey::Thumbprint() const { return JwkThumbprint(JwkMembers()); }

std::string AcmeAccountKey::Sign(std::string_view data) const {
    const DigestContextPtr context(EVP_MD_CTX_new());
    std::size_t length = 0;
    // The first EVP_DigestSign call, with no buffer, reports the maximum signature length; the
    // second reports the actual DER length, which can be shorter and is what d2i reads.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) != 1) {
        Fail("nie można podpisać żądania");
    }
    std::string der(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(der.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.data()), data.size()) != 1) {
        Fail("nie można podpisać żądania");
    }
    // OpenSSL gives the DER form (RFC 3279); JWS wants r and s side by side (RFC 7518 3.4).
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
    const SignaturePtr signature(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length)));
    std::string raw(2 * kCoordinateBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(raw.data());
    // r and s are each padded to 32 bytes, so the signature is always 64 bytes as ES256 requires.
    if (!signature || BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), out, kCoordinateBytes) != kCoordinateBytes ||
        BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), out + kCoordinateBytes, kCoordinateBytes) != kCoordinateBytes) {
        Fail("nie można podpisać żądania");
    }
    return raw;
}

std::string SignedAcmeRequest(const AcmeAccountKey& key, std::string_view url, std::string_view nonce,
                              std::string_view kid, std::string_view payload) {
    Json header = {{"alg", "ES256"}, {"nonce", std::string(nonce)}, {"url", std::string(url)}};
    // An empty kid marks the stage before the account has a URL, when the key itself must travel
    // as jwk.
    if (kid.empty()) {
        header["jwk"] = Json(key.JwkMembers());
    } else {
        header["kid"] = std::string(kid);
    }
    const std::string protectedPart = Base64Url(header.dump());
    const std::string payloadPart = Base64Url(payload);
    // The signature covers the encoded header and payload joined by a dot, in that order.
    const std::string signature = key.Sign(protectedPart + "." + payloadPart);
    return Json{{"protected", protectedPart}, {"payload", payloadPart}, {"signature", Base64Url(signature)}}.dump();
}

}  // namespace tolvex::certs
