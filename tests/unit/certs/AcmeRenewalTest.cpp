#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "certs/AcmeClient.h"
#include "certs/SelfSignedCertificate.h"
#include "support/TempFolder.h"

namespace tolvex::certs {
namespace {

constexpr std::time_t kNow = 1796601600;  // 2026-12-07
constexpr std::time_t kDay = 24 * 60 * 60;

// A certificate obtained before stands while it names the domain, matches its key and has more
// than 30 days left; otherwise Obtain is due.
TEST(AcmeRenewalTest, TheCertificateAtHandIsKeptUntilThirtyDaysBeforeItsEnd) {
    testing::TempFolder folder;
    const std::string tls = folder / "tls";
    // a certificate of one year from kNow, in the ACME files' places
    EnsureSelfSignedCertificate(tls, "www.przyklad.pl", {"www.przyklad.pl"}, {}, kNow);
    std::rename((tls + "/cert.pem").c_str(), (tls + "/acme-cert.pem").c_str());
    std::rename((tls + "/key.pem").c_str(), (tls + "/acme-key.pem").c_str());

    const std::optional<AcmeCertificate> current = CurrentAcmeCertificate(tls, "www.przyklad.pl", kNow);
    ASSERT_TRUE(current);
    EXPECT_EQ(current->ChainPath, tls + "/acme-cert.pem");
    EXPECT_EQ(current->KeyPath, tls + "/acme-key.pem");
    EXPECT_EQ(current->NotAfter, kNow + 365 * kDay);
    EXPECT_TRUE(CurrentAcmeCertificate(tls, "WWW.przyklad.pl", kNow + 334 * kDay));
    EXPECT_FALSE(CurrentAcmeCertificate(tls, "www.przyklad.pl", kNow + 335 * kDay));
    EXPECT_FALSE(CurrentAcmeCertificate(tls, "inna.przyklad.pl", kNow));
    EXPECT_FALSE(NeedsRenewal(tls + "/acme-cert.pem", kNow + 334 * kDay));
    EXPECT_TRUE(NeedsRenewal(tls + "/acme-cert.pem", kNow + 335 * kDay));
    EXPECT_TRUE(NeedsRenewal(tls + "/brak.pem", kNow));

    // beside another key
    EnsureSelfSignedCertificate(tls, "www.przyklad.pl", {"www.przyklad.pl"}, {}, kNow);
    std::rename((tls + "/key.pem").c_str(), (tls + "/acme-key.pem").c_str());
    EXPECT_FALSE(CurrentAcmeCertificate(tls, "www.przyklad.pl", kNow));
}

}  // namespace
}  // namespace tolvex::certs
