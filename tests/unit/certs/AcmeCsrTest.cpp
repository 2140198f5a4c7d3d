/*
 * Decodes the DER request that MakeCsr builds for a fresh P-256 key and checks it the way a
 * certificate authority reads it. The whole buffer must parse, and the signature must verify with
 * that key and not with another. The subject common name must be the domain, and subjectAltName
 * must hold exactly that one DNS name.
 */
#include "certs/AcmeCsr.h"

#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "certs/PemFiles.h"

namespace tolvex::certs {
namespace {

// What a CA reads from the request: it verifies, carries our key, and names the domain as its
// common name and as its one DNS name.
TEST(AcmeCsrTest, SignedByTheKeyNamingTheDomainOnly) {
    const KeyPtr key = MakeP256Key();
    const std::string der = MakeCsr(key.get(), "www.przyklad.pl");
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
    X509_REQ* request = d2i_X509_REQ(nullptr, &cursor, static_cast<long>(der.size()));
    ASSERT_NE(request, nullptr);
    // d2i_X509_REQ moves the cursor past what it consumed, so landing exactly on the end shows no
    // trailing bytes follow the request.
    EXPECT_EQ(cursor, reinterpret_cast<const unsigned char*>(der.data()) + der.size());

    EXPECT_EQ(X509_REQ_verify(request, key.get()), 1);
    EXPECT_EQ(EVP_PKEY_eq(X509_REQ_get0_pubkey(request), key.get()), 1);
    const KeyPtr other = MakeP256Key();
    // EXPECT_NE rather than EXPECT_EQ with 0, since verification can report a mismatch as 0 or as
    // a negative error.
    EXPECT_NE(X509_REQ_verify(request, other.get()), 1);

    // The buffer starts zeroed, so a request with no common name leaves an empty string and the
    // comparison fails instead of reading stray bytes.
    char commonName[256] = {};
    X509_NAME_get_text_by_NID(X509_REQ_get_subject_name(request), NID_commonName, commonName, sizeof commonName);
    EXPECT_STREQ(commonName, "www.przyklad.pl");

    STACK_OF(X509_EXTENSION)* extensions = X509_REQ_get_extensions(request);
    ASSERT_NE(extensions, nullptr);
    auto* names = static_cast<GENERAL_NAMES*>(X509V3_get_d2i(extensions, NID_subject_alt_name, nullptr, nullptr));
    ASSERT_NE(names, nullptr);
    std::vector<std::string> dnsNames;
    for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        // Any entry that is not a DNS name fails here, so "one DNS name" also means no other kinds
        // of name.
        ASSERT_EQ(name->type, GEN_DNS);
        // ASN1 string data carries an explicit length and need not end in NUL, so the string is
        // built from pointer and length.
        dnsNames.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(name->d.dNSName)),
                              static_cast<std::size_t>(ASN1_STRING_length(name->d.dNSName)));
    }
    EXPECT_EQ(dnsNames, std::vector<std::string>{"www.przyklad.pl"});
    GENERAL_NAMES_free(names);
    sk_X509_EXTENSION_pop_free(extensions, X509_EXTENSION_free);
    X509_REQ_free(request);
}

}  // namespace
}  // namespace tolvex::certs
