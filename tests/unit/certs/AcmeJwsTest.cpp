/*
 * Checks the ACME signing helpers against OpenSSL rather than against themselves: base64url round
 * trips, the JWK thumbprint of a published RSA example, an account key file that LoadOrCreate
 * creates once with owner-only permissions and then reuses, and JWS requests. Each JWS signature
 * is verified with a key rebuilt from the JWK's x and y. KeyOfJwk and VerifiesEs256 turn the JWS
 * forms back into what OpenSSL takes: an uncompressed EC point and a DER ECDSA signature.
 */
#include "certs/AcmeJws.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/param_build.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>

#include <gtest/gtest.h>

#include "certs/AcmeError.h"
#include "support/Base64Url.h"
#include "support/TempFolder.h"

namespace tolvex::certs {
namespace {

using Json = nlohmann::json;
using testing::FromBase64Url;

// The public key a JWK describes, built by OpenSSL from its x and y alone.
KeyPtr KeyOfJwk(const Json& jwk) {
    // The 0x04 prefix marks an uncompressed point; with two 32-byte coordinates it forms the
    // 65-byte public key encoding that OpenSSL accepts for P-256.
    const std::string point = "\x04" + FromBase64Url(jwk.at("x")) + FromBase64Url(jwk.at("y"));
    OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
    // prime256v1 is OpenSSL's name for the P-256 curve.
    OSSL_PARAM_BLD_push_utf8_string(build, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
    OSSL_PARAM_BLD_push_octet_string(build, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* key = nullptr;
    EXPECT_EQ(EVP_PKEY_fromdata_init(context), 1);
    // If the import fails, key stays null and the returned KeyPtr is empty, which the caller's
    // ASSERT_TRUE then catches.
    EXPECT_EQ(EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params), 1);
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    return KeyPtr(key);
}

// Whether a JWS signature (r and s side by side) of data verifies with key, by OpenSSL.
bool VerifiesEs256(EVP_PKEY* key, const std::string& data, const std::string& rs) {
    // An ES256 JWS signature is r and s as fixed 32-byte big-endian halves, 64 bytes in all, so
    // any other size is rejected before OpenSSL is called.
    if (rs.size() != 64) {
        return false;
    }
    ECDSA_SIG* signature = ECDSA_SIG_new();
    // ECDSA_SIG_set0 takes ownership of both BIGNUMs, so freeing the signature below frees them
    // too.
    ECDSA_SIG_set0(signature, BN_bin2bn(reinterpret_cast<const unsigned char*>(rs.data()), 32, nullptr),
                   BN_bin2bn(reinterpret_cast<const unsigned char*>(rs.data()) + 32, 32, nullptr));
    unsigned char* der = nullptr;
    // With a null *der, i2d allocates the DER buffer, which OPENSSL_free releases at the end. The
    // conversion is needed because OpenSSL verifies DER signatures, not raw r||s.
    const int length = i2d_ECDSA_SIG(signature, &der);
    ECDSA_SIG_free(signature);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // EVP_DigestVerify hashes the data with SHA-256 itself, so the signing input is passed whole,
    // not pre-hashed.
    const bool verified = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                          EVP_DigestVerify(context, der, static_cast<std::size_t>(length),
                                           reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(context);
    OPENSSL_free(der);
    return verified;
}

TEST(AcmeJwsTest, Base64UrlHasTheUrlAlphabetAndNoPadding) {
    // The first five cases show padding dropped, for example one byte gives "Zg" rather than
    // "Zg==". The last case's output consists only of '-' and '_', the URL-safe characters.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"}, {"foob", "Zm9vYg"}, {"\xfb\xff\xbf", "-_-_"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Base64Url(bytes), text);
        // Decoding with the test support's own decoder checks that the encoder and decoder agree
        // in both directions.
        EXPECT_EQ(FromBase64Url(text), bytes);
    }
}

// The example of RFC 7638 section 3.1.
TEST(AcmeJwsTest, ThumbprintOfTheRfc7638Example) {
    const std::map<std::string, std::string> members = {
        {"kty", "RSA"},
        {"e", "AQAB"},
        {"n",
         "0vx7agoebGcQSuuPiLJXZptN9nndrQmbXEps2aiAFbWhM78LhWx4cbbfAAtVT86zwu1RK7aPFFxuhDR1L6tSoc_"
         "BJECPebWKRXjBZCiFV4n3oknj"
         "hMstn64tZ_2W-5JsGY4Hc5n9yBXArwl93lqt7_RN5w6Cf0h4QyQ5v-65YGjQR0_"
         "FDW2QvzqY368QQMicAtaSqzs8KJZgnYb9c7d0zgdAZHzu6qMQ"
         "vRL5hajrn1n91CbOpbISD08qNLyrdkt-bFTWhAI4vMQFh6WeZu0fM4lFd2NcRwr3XPksINHaQ-G_xBniIqbw0Ls1jF44-csFCur-"
         "kEgU8awapJzK"
         "nqDKgw"},
    };
    EXPECT_EQ(JwkThumbprint(members), "NzbLsXh8uDCcd-6MNwXF4W_7noWXFZAfHkxZsRGC9Xs");
}

class AcmeAccountKeyTest : public ::testing::Test {
protected:
    testing::TempFolder folder_;
    // This member is built from folder_, which works only because members are initialized in
    // declaration order and folder_ is declared first.
    const std::string keyFile_ = folder_ / "acme-account.key";
};

TEST_F(AcmeAccountKeyTest, MadeOncePrivateThenKept) {
    const std::string thumbprint = AcmeAccountKey::LoadOrCreate(keyFile_).Thumbprint();
    struct stat status {};
    ASSERT_EQ(::stat(keyFile_.c_str(), &status), 0);
    // Masking with 0777 keeps only the permission bits; 0600 leaves reading and writing to the
    // owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // A second load of the same file gives the same thumbprint, so the key was read back rather
    // than made anew.
    EXPECT_EQ(AcmeAccountKey::LoadOrCreate(keyFile_).Thumbprint(), thumbprint);
    // 43 characters is the unpadded base64url length of a 32-byte digest, since 32 × 4 / 3 rounds
    // up to 43.
    EXPECT_EQ(thumbprint.size(), 43u);
}

// An account key that cannot be read is the user's to look at: replacing it would lose the account.
TEST_F(AcmeAccountKeyTest, AFileWithoutAP256KeyIsNeverReplaced) {
    // One file holds text that is no key at all, and one holds a valid key of the wrong type, so
    // both sides of the P-256 check are exercised.
    const KeyPtr rsa(EVP_RSA_gen(2048));
    ASSERT_TRUE(WriteKeyFile(folder_ / "rsa.key", rsa.get()));
    for (const std::string& file : {folder_.Write("acme-account.key", "nie klucz"), folder_ / "rsa.key"}) {
        const std::string before = testing::TempFolder::Read(file);
        try {
            AcmeAccountKey::LoadOrCreate(file);
            ADD_FAILURE() << file;
        } catch (const AcmeError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "ACME: nie można odczytać klucza konta ECDSA P-256 z pliku " + file + ".");
        }
        // The bytes are unchanged after the throw, so a failed load never overwrites the file.
        EXPECT_EQ(testing::TempFolder::Read(file), before);
    }
}

// A JWS is checked as a server checks it: the header, the payload, and the signature verified
// by OpenSSL with the key the JWK names.
TEST_F(AcmeAccountKeyTest, SignedRequestsVerifyWithTheirJwkAndCarryKidOnceKnown) {
    const AcmeAccountKey key = AcmeAccountKey::LoadOrCreate(keyFile_);
    const Json jwk = key.JwkMembers();
    EXPECT_EQ(jwk.at("kty"), "EC");
    EXPECT_EQ(jwk.at("crv"), "P-256");
    // P-256 coordinates are 32 bytes each, so any other length would mean a wrongly padded or
    // truncated encoding.
    EXPECT_EQ(FromBase64Url(jwk.at("x")).size(), 32u);
    EXPECT_EQ(FromBase64Url(jwk.at("y")).size(), 32u);
    const KeyPtr publicKey = KeyOfJwk(jwk);
    ASSERT_TRUE(publicKey);

    struct Case {
        std::string Kid;
        std::string Payload;
    };
    // The cases are no kid, as when creating an account; a kid with a payload; and a kid with an
    // empty payload, as in an ACME POST-as-GET.
    for (const Case& c :
         {Case{"", R"({"termsOfServiceAgreed":true})"}, Case{"https://ca.test/acct/1", R"({"identifiers":[]})"},
          Case{"https://ca.test/acct/1", ""}}) {
        const Json jws = Json::parse(SignedAcmeRequest(key, "https://ca.test/new", "bm9uY2U", c.Kid, c.Payload));
        // A flattened JWS has exactly three members: protected, payload and signature.
        ASSERT_EQ(jws.size(), 3u);
        const Json header = Json::parse(FromBase64Url(jws.at("protected")));
        EXPECT_EQ(header.at("alg"), "ES256");
        EXPECT_EQ(header.at("nonce"), "bm9uY2U");
        EXPECT_EQ(header.at("url"), "https://ca.test/new");
        // Without a kid the header carries the whole JWK; with one it carries only the kid, and
        // never both.
        if (c.Kid.empty()) {
            EXPECT_EQ(header.at("jwk"), jwk);
            EXPECT_FALSE(header.contains("kid"));
        } else {
            EXPECT_EQ(header.at("kid"), c.Kid);
            EXPECT_FALSE(header.contains("jwk"));
        }
        EXPECT_EQ(FromBase64Url(jws.at("payload")), c.Payload);
        // The signed data is the two encoded parts joined by a dot, exactly as they appear in the
        // JWS, not the decoded bytes.
        const std::string signingInput =
            jws.at("protected").get<std::string>() + "." + jws.at("payload").get<std::string>();
        const std::string signature = FromBase64Url(jws.at("signature"));
        EXPECT_TRUE(VerifiesEs256(publicKey.get(), signingInput, signature));
        // Appending one byte must make verification fail, which shows the successful check above
        // is not vacuous.
        EXPECT_FALSE(VerifiesEs256(publicKey.get(), signingInput + "x", signature));
    }
    // Another key's JWK does not verify it.
    const AcmeAccountKey other(MakeP256Key());
    // The request is signed with key but checked against the JWK of other, so it must not verify.
    const Json jws = Json::parse(SignedAcmeRequest(key, "https://ca.test/new", "bm9uY2U", "", "{}"));
    EXPECT_FALSE(VerifiesEs256(KeyOfJwk(other.JwkMembers()).get(),
                               jws.at("protected").get<std::string>() + "." + jws.at("payload").get<std::string>(),
                               FromBase64Url(jws.at("signature"))));
    EXPECT_NE(other.Thumbprint(), key.Thumbprint());
    // The key's own thumbprint matches the one computed from its JWK members, so the two paths
    // agree.
    EXPECT_EQ(key.Thumbprint(), JwkThumbprint(key.JwkMembers()));
}

}  // namespace
}  // namespace tolvex::certs
