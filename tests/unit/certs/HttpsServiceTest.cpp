#include "certs/HttpsService.h"

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "certs/SelfSignedCertificate.h"
#include "request/AcmeChallenges.h"
#include "support/TempFolder.h"

namespace tolvex::certs {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::time_t kNow = 1796601600;  // 2026-12-07
constexpr std::time_t kDay = 24 * 60 * 60;

class HttpsServiceTest : public ::testing::Test {
protected:
    // A certificate with its key in folder/cert.pem and folder/key.pem; its fingerprint.
    std::string MakePair(const std::string& folder) {
        return EnsureSelfSignedCertificate(folder, "localhost", {"localhost"}, {"127.0.0.1"}, kNow).Fingerprint;
    }

    static HttpsSettings FilesSettings(const std::string& certificate, const std::string& key) {
        HttpsSettings settings;
        settings.Port = 8443;
        settings.Source = CertificateSource::Files;
        settings.CertificateFile = certificate;
        settings.KeyFile = key;
        return settings;
    }

    testing::TempFolder folder_;
    request::AcmeChallenges challenges_;
    HttpsService service_{folder_ / "tls", challenges_};
};

TEST_F(HttpsServiceTest, TheGeneratedCertificateIsMadeOnceAndAnewNearItsEnd) {
    HttpsSettings settings;
    settings.Port = 8443;
    service_.Prepare(settings, kNow);
    ASSERT_TRUE(service_.HasCertificate());
    const std::string first = service_.Fingerprint();
    EXPECT_EQ(first, CertificateFingerprint(folder_ / "tls/cert.pem"));

    // Checked every 12 hours; nothing to say while it is far from its end.
    EXPECT_THAT(service_.Tend(kNow + kDay), IsEmpty());
    EXPECT_EQ(service_.Fingerprint(), first);
    const auto notices = service_.Tend(kNow + 340 * kDay);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(notices[0].Failure);
    EXPECT_THAT(notices[0].Text, HasSubstr("wygenerowano nowy certyfikat"));
    EXPECT_NE(service_.Fingerprint(), first);
    EXPECT_THAT(notices[0].Text, HasSubstr(service_.Fingerprint()));

    service_.Stop();
    EXPECT_FALSE(service_.HasCertificate());
    EXPECT_EQ(service_.Fingerprint(), "");
}

TEST_F(HttpsServiceTest, ChosenFilesAreReadAgainWhenTheyChangeAndABadPairKeepsTheOneBefore) {
    const std::string ours = MakePair(folder_ / "a");
    MakePair(folder_ / "b");
    const std::string certificate = folder_ / "chosen.pem";
    const std::string key = folder_ / "chosen.key";
    std::filesystem::copy_file(folder_ / "a/cert.pem", certificate);
    std::filesystem::copy_file(folder_ / "b/key.pem", key);

    try {
        service_.Prepare(FilesSettings(certificate, key), kNow);
        ADD_FAILURE() << "a key of another certificate was taken";
    } catch (const std::exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("nie pasuje"));
    }
    EXPECT_FALSE(service_.HasCertificate());

    // The right key put in place is taken at the next look, a couple of seconds on.
    std::filesystem::copy_file(folder_ / "a/key.pem", key, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::last_write_time(key, std::filesystem::last_write_time(key) + std::chrono::seconds(1));
    const auto taken = service_.Tend(kNow + 3);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_FALSE(taken[0].Failure);
    EXPECT_TRUE(service_.HasCertificate());
    EXPECT_EQ(service_.Fingerprint(), ours);

    // A broken file is said once, and the certificate before it goes on serving.
    folder_.Write("chosen.pem", "nie certyfikat");
    const auto broken = service_.Tend(kNow + 6);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_TRUE(broken[0].Failure);
    EXPECT_THAT(broken[0].Text, HasSubstr("poprzednim certyfikatem"));
    EXPECT_EQ(service_.Fingerprint(), ours);
    EXPECT_THAT(service_.Tend(kNow + 9), IsEmpty());
}

// The certificate of an earlier order with 20 days left serves at once, and the next is asked
// for beside it; an authority that cannot be reached is said, the old certificate goes on,
// and the order is tried again at the next 12-hour check.
TEST_F(HttpsServiceTest, AnAcmeCertificateNearItsEndServesWhileTheNextIsAskedFor) {
    const std::string domain = "www.tolvex.test";
    const std::string old =
        EnsureSelfSignedCertificate(folder_ / "earlier", domain, {domain}, {}, kNow - 345 * kDay).Fingerprint;
    std::filesystem::create_directories(folder_ / "tls");
    std::filesystem::copy_file(folder_ / "earlier/cert.pem", folder_ / "tls/acme-cert.pem");
    std::filesystem::copy_file(folder_ / "earlier/key.pem", folder_ / "tls/acme-key.pem");

    HttpsSettings settings;
    settings.Port = 8443;
    settings.Source = CertificateSource::Acme;
    settings.AcmeDomain = domain;
    settings.AcmeDirectory = "https://127.0.0.1:1/dir";  // nobody listens there
    service_.Prepare(settings, kNow);
    EXPECT_TRUE(service_.HasCertificate());
    EXPECT_EQ(service_.Fingerprint(), old);

    // The order's steps and its end arrive through Tend, on the core's thread.
    const auto failureOf = [this](std::time_t now) {
        for (int i = 0; i < 200; ++i) {
            for (const HttpsService::Notice& notice : service_.Tend(now)) {
                if (notice.Failure) {
                    return notice.Text;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::string("no failure within 10 s");
    };
    EXPECT_THAT(failureOf(kNow + 1), HasSubstr("ACME: nie można połączyć się z https://127.0.0.1:1/dir"));
    EXPECT_EQ(service_.Fingerprint(), old);
    EXPECT_THAT(failureOf(kNow + 13 * 60 * 60), HasSubstr("ACME: nie można połączyć się z"));
    EXPECT_TRUE(service_.HasCertificate());
}

}  // namespace
}  // namespace tolvex::certs
