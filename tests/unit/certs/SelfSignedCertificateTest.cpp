/*
 * Checks the self-signed certificate maker against the openssl command line. The fixture makes a
 * certificate for one common name, two DNS names and three addresses in a temporary tls folder.
 * Each test calls Ensure at chosen times to see when the pair is kept and when it is made anew.
 * OpensslSays runs the openssl tool and returns what it printed, so the checks read the
 * certificate the way an outside tool would, not only through CertificateFingerprint. A failure is
 * expected as a CertificateError that names the path that failed.
 */
#include "certs/SelfSignedCertificate.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace tolvex::certs {
namespace {

using ::testing::HasSubstr;

// What the openssl command line says of a certificate file.
std::string OpensslSays(const std::string& arguments) {
    std::string out;
    // Adding 2>&1 folds openssl's error text into the returned string, so a failing call shows its
    // message in the expectation that fails. If popen returns null, the loop never runs and an
    // empty string comes back.
    const std::unique_ptr<FILE, decltype(&::pclose)> pipe(::popen(("openssl " + arguments + " 2>&1").c_str(), "r"),
                                                          &::pclose);
    std::array<char, 4096> chunk{};
    while (pipe && std::fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) {
        out += chunk.data();
    }
    return out;
}

constexpr std::time_t kNow = 1796601600;  // 2026-12-07
constexpr std::time_t kDay = 24 * 60 * 60;

class SelfSignedCertificateTest : public ::testing::Test {
protected:
    CertificateSummary Ensure(std::time_t now) {
        return EnsureSelfSignedCertificate(tls_, "serwer.local", {"serwer.local", "localhost"},
                                           {"127.0.0.1", "::1", "192.168.1.5"}, now);
    }

    testing::TempFolder folder_;
    const std::string tls_ = folder_ / "tls";
};

TEST_F(SelfSignedCertificateTest, MadeForTheNamesAndAddressesWithAPrivateKey) {
    const CertificateSummary made = Ensure(kNow);
    EXPECT_TRUE(made.MadeNow);
    EXPECT_EQ(made.NotAfter, kNow + 365 * kDay);

    const std::string text = OpensslSays("x509 -in " + tls_ + "/cert.pem -noout -text");
    EXPECT_THAT(text, HasSubstr("Subject: CN = serwer.local"));
    EXPECT_THAT(text, HasSubstr("ASN1 OID: prime256v1"));
    // openssl prints the IPv6 loopback ::1 in full uncompressed form, hence 0:0:0:0:0:0:0:1. The
    // single substring also requires the names and addresses to appear in the order they were
    // passed.
    EXPECT_THAT(text, HasSubstr("DNS:serwer.local, DNS:localhost, IP Address:127.0.0.1, IP Address:0:0:0:0:0:0:0:1, "
                                "IP Address:192.168.1.5"));
    EXPECT_THAT(text, HasSubstr("TLS Web Server Authentication"));
    EXPECT_THAT(OpensslSays("x509 -in " + tls_ + "/cert.pem -noout -fingerprint -sha256"),
                HasSubstr("Fingerprint=" + made.Fingerprint));
    EXPECT_EQ(made.Fingerprint, CertificateFingerprint(tls_ + "/cert.pem"));
    // A SHA-256 digest has 32 bytes, printed as 32 two-character hex pairs joined by 31 colons: 64
    // + 31 = 95 characters, the same shape openssl prints after Fingerprint=.
    EXPECT_EQ(made.Fingerprint.size(), 95u);

    struct stat key {};
    ASSERT_EQ(::stat((tls_ + "/key.pem").c_str(), &key), 0);
    // Only the owner may read or write the private key; masking with 0777 drops the file-type bits
    // before comparing.
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    EXPECT_THAT(OpensslSays("pkey -in " + tls_ + "/key.pem -noout -check"), HasSubstr("Key is valid"));
}

// Kept while it is good for more than 30 days and its key matches; made anew otherwise.
TEST_F(SelfSignedCertificateTest, KeptUntilThirtyDaysBeforeItsEndOrWhileItsKeyMatches) {
    const CertificateSummary first = Ensure(kNow);
    // With a one-year certificate made at kNow, day 300 leaves 65 days, more than the 30-day
    // margin, so the same certificate comes back.
    const CertificateSummary later = Ensure(kNow + 300 * kDay);
    EXPECT_FALSE(later.MadeNow);
    EXPECT_EQ(later.Fingerprint, first.Fingerprint);

    // Day 336 leaves 29 days, inside the margin, so a new certificate with a new key and
    // fingerprint is made.
    const CertificateSummary renewed = Ensure(kNow + 336 * kDay);
    EXPECT_TRUE(renewed.MadeNow);
    EXPECT_NE(renewed.Fingerprint, first.Fingerprint);

    // Without its certificate, or beside another certificate's key: both made anew.
    std::filesystem::copy_file(tls_ + "/key.pem", folder_ / "old-key.pem");
    std::filesystem::remove(tls_ + "/cert.pem");
    const CertificateSummary lone = Ensure(kNow + 400 * kDay);
    std::filesystem::copy_file(folder_ / "old-key.pem", tls_ + "/key.pem",
                               std::filesystem::copy_options::overwrite_existing);
    const CertificateSummary mismatched = Ensure(kNow + 400 * kDay);
    EXPECT_TRUE(lone.MadeNow);
    EXPECT_TRUE(mismatched.MadeNow);
    EXPECT_NE(mismatched.Fingerprint, lone.Fingerprint);
}

TEST_F(SelfSignedCertificateTest, AFolderThatCannotBeMadeIsNamed) {
    folder_.Write("plik", "");
    try {
        EnsureSelfSignedCertificate(folder_ / "plik/tls", "h", {}, {}, kNow);
        ADD_FAILURE() << "made";
    } catch (const CertificateError& error) {
        EXPECT_THAT(error.what(), HasSubstr(folder_ / "plik/tls"));
    }
    EXPECT_THROW(CertificateFingerprint(folder_ / "brak.pem"), CertificateError);
}

}  // namespace
}  // namespace tolvex::certs
