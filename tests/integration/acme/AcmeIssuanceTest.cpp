// Whole issuances against Debian's pebble, a real ACME CA for tests, with pebble-challtestsrv
// as its DNS answering every name with 127.0.0.1: the CA checks the http-01 challenge against
// a real server running our request handler on loopback.
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <ctime>
#include <iostream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "certs/AcmeClient.h"
#include "certs/AcmeTransport.h"
#include "certs/SelfSignedCertificate.h"
#include "http/Server.h"
#include "platform/ShortDate.h"
#include "request/RequestHandler.h"
#include "support/AppFolderFixture.h"
#include "support/ChildProcess.h"
#include "support/LoopbackClient.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace tolvex::certs {
namespace {

using testing::ChildProcess;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TempFolder;

constexpr const char* kDomain = "www.tolvex.test";
constexpr std::time_t kDay = 24 * 60 * 60;
// Pebble is told to make certificates valid for 10 days, which are due for renewal at once.
constexpr std::time_t kValidity = 10 * kDay;

std::string CommandSays(const std::string& command) {
    std::string out;
    const std::unique_ptr<FILE, decltype(&::pclose)> pipe(::popen((command + " 2>&1").c_str(), "r"), &::pclose);
    std::array<char, 4096> chunk{};
    while (pipe && std::fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) {
        out += chunk.data();
    }
    return out;
}

int DistinctFreePort(std::set<int>& taken) {
    for (;;) {
        const int port = testing::FreeLoopbackPort();
        if (port == 0 || taken.insert(port).second) {
            return port;
        }
    }
}

// Everything the suite shares: the challenge server (our handler over http::Server), pebble's
// DNS and pebble itself, each on loopback ports of its own.
class PebbleWorld {
public:
    PebbleWorld() : context_(std::make_shared<testing::FakeContext>(app_.App())) {
        server_.Limits.MaxRequestsPerConnection = 1;
        server_.SetDefaultPort(0);
        server_.OnRequest =
            request::RequestHandler::MakeRequestCallback(std::make_shared<const request::RequestHandler>(context_));
        server_.SetActive(true);
        httpPort_ = server_.Bindings[0].Port;

        // Pebble's own HTTPS: a certificate for 127.0.0.1, which the client trusts through
        // SSL_CERT_FILE alone.
        EnsureSelfSignedCertificate(folder_ / "pebble-tls", "localhost", {"localhost"}, {"127.0.0.1"},
                                    std::time(nullptr));
        trustedFile_ = folder_ / "pebble-tls/cert.pem";

        std::set<int> taken{httpPort_};
        const int acmePort = DistinctFreePort(taken);
        managementPort_ = DistinctFreePort(taken);
        const int dnsPort = DistinctFreePort(taken);
        const int dnsManagementPort = DistinctFreePort(taken);
        const int tlsPort = DistinctFreePort(taken);
        directoryUrl_ = "https://127.0.0.1:" + std::to_string(acmePort) + "/dir";

        const std::string loopback = "127.0.0.1:";
        dns_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/pebble-challtestsrv", "-defaultIPv4", "127.0.0.1", "-defaultIPv6", "",
                                     "-http01", "", "-https01", "", "-tlsalpn01", "", "-dns01",
                                     loopback + std::to_string(dnsPort), "-management",
                                     loopback + std::to_string(dnsManagementPort)},
            std::vector<std::string>{}, folder_ / "challtestsrv.log");
        const std::string config = folder_.Write(
            "pebble.json",
            R"({"pebble":{"listenAddress":"127.0.0.1:)" + std::to_string(acmePort) +
                R"(","managementListenAddress":"127.0.0.1:)" + std::to_string(managementPort_) +
                R"(","certificate":")" + trustedFile_ + R"(","privateKey":")" + folder_ / "pebble-tls/key.pem" +
                R"(","httpPort":)" + std::to_string(httpPort_) + R"(,"tlsPort":)" + std::to_string(tlsPort) +
                R"(,"ocspResponderURL":"","externalAccountBindingRequired":false,"certificateValidityPeriod":)" +
                std::to_string(kValidity) + "}}");
        pebble_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/pebble", "-config", config, "-dnsserver",
                                     loopback + std::to_string(dnsPort)},
            // no random pauses, no nonce refused at random, no authorization taken over from an
            // earlier order: every issuance walks every step
            std::vector<std::string>{"PEBBLE_VA_NOSLEEP=1", "PEBBLE_WFE_NONCEREJECT=0", "PEBBLE_AUTHZREUSE=0"},
            folder_ / "pebble.log");
        ready_ = dns_->WaitUntilListening(dnsManagementPort, std::chrono::seconds(10)) &&
                 pebble_->WaitUntilListening(acmePort, std::chrono::seconds(10)) &&
                 pebble_->WaitUntilListening(managementPort_, std::chrono::seconds(5));
    }
    ~PebbleWorld() {
        pebble_.reset();
        dns_.reset();
        server_.SetActive(false);
    }

    bool Ready() const { return ready_; }
    std::string Logs() const {
        return "pebble:\n" + TempFolder::Read(pebble_->OutputFile()) + "challtestsrv:\n" +
               TempFolder::Read(dns_->OutputFile());
    }
    const std::string& DirectoryUrl() const { return directoryUrl_; }
    const std::string& TrustedFile() const { return trustedFile_; }
    int HttpPort() const { return httpPort_; }
    int ManagementPort() const { return managementPort_; }
    request::AcmeChallenges& Challenges() { return context_->AcmeTokens; }
    std::string AccessLog() const { return TempFolder::Read(app_.App() + "/logs/access.log"); }

private:
    TempFolder folder_;
    testing::AppFolderFixture app_;
    std::shared_ptr<testing::FakeContext> context_;
    http::Server server_;
    int httpPort_ = 0;
    int managementPort_ = 0;
    std::string trustedFile_;
    std::string directoryUrl_;
    std::unique_ptr<ChildProcess> dns_;
    std::unique_ptr<ChildProcess> pebble_;
    bool ready_ = false;
};

// The tokens the CA asked our server for, as the access log holds them.
std::set<std::string> AskedTokens(const std::string& accessLog);

class AcmeIssuanceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world_ = new PebbleWorld(); }
    static void TearDownTestSuite() {
        delete world_;
        world_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(world_->Ready()) << world_->Logs(); }
    void TearDown() override {
        if (HasFailure()) {
            std::cerr << world_->Logs();
        }
    }

    AcmeRequest Request() const {
        return {kDomain, world_->DirectoryUrl(), "admin@tolvex.test", tls_, [this](const std::atomic<bool>&) {
                    gateSaw_.push_back({world_->Challenges().Count(), AskedTokens(world_->AccessLog()).size()});
                }};
    }
    AcmeCertificate Obtain(request::AcmeChallenges& challenges) {
        AcmeClient client(challenges, [this](const std::string& step) { steps_.push_back(step); });
        return client.Obtain(Request(), cancelled_);
    }
    std::string ErrorOfObtain(request::AcmeChallenges& challenges) {
        try {
            Obtain(challenges);
        } catch (const AcmeError& error) {
            return error.what();
        }
        return "no error";
    }

    static PebbleWorld* world_;
    testing::ScopedEnv trust_{"SSL_CERT_FILE", world_->TrustedFile().c_str()};
    TempFolder folder_;
    const std::string tls_ = folder_ / "tls";
    std::vector<std::string> steps_;
    std::atomic<bool> cancelled_{false};
    // What each wait before the CA looks (for the home router's port 80) saw: the tokens
    // published, and the tokens the CA had asked for by then.
    mutable std::vector<std::pair<std::size_t, std::size_t>> gateSaw_;
};

PebbleWorld* AcmeIssuanceTest::world_ = nullptr;

mode_t ModeOf(const std::string& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? (status.st_mode & 0777) : 0;
}

// The tokens the CA asked our server for, as the access log holds them.
std::set<std::string> AskedTokens(const std::string& accessLog) {
    std::set<std::string> tokens;
    const std::regex asked("/\\.well-known/acme-challenge/([A-Za-z0-9_-]+)");
    for (auto it = std::sregex_iterator(accessLog.begin(), accessLog.end(), asked); it != std::sregex_iterator();
         ++it) {
        tokens.insert((*it)[1]);
    }
    return tokens;
}

TEST_F(AcmeIssuanceTest, AWholeIssuanceThenARenewalReplacingTheFiles) {
    const std::set<std::string> askedBefore = AskedTokens(world_->AccessLog());
    const std::time_t start = std::time(nullptr);
    const AcmeCertificate first = Obtain(world_->Challenges());
    // The order waited once, with its token already answered and before the CA came for it.
    ASSERT_EQ(gateSaw_.size(), 1u);
    EXPECT_EQ(gateSaw_[0].first, 1u);
    EXPECT_EQ(gateSaw_[0].second, askedBefore.size());

    EXPECT_EQ(first.ChainPath, tls_ + "/acme-cert.pem");
    EXPECT_EQ(first.KeyPath, tls_ + "/acme-key.pem");
    EXPECT_GE(first.NotAfter, start + kValidity - kDay);
    EXPECT_LE(first.NotAfter, std::time(nullptr) + kValidity + kDay);
    const std::vector<std::string> expected = {
        "ACME: łączenie z serwerem " + world_->DirectoryUrl() + "…",
        "ACME: rejestracja konta…",
        "ACME: zamawianie certyfikatu dla www.tolvex.test…",
        "ACME: weryfikacja domeny www.tolvex.test…",
        "ACME: wystawianie certyfikatu dla www.tolvex.test…",
        "ACME: pobieranie certyfikatu…",
        "ACME: certyfikat wydany, ważny do " + platform::FormatShortDate(first.NotAfter) + ".",
    };
    EXPECT_EQ(steps_, expected);
    EXPECT_EQ(ModeOf(first.KeyPath), 0600u);
    EXPECT_EQ(ModeOf(tls_ + "/acme-account.key"), 0600u);
    EXPECT_EQ(ModeOf(tls_), 0700u);

    // The chain leads to pebble's root, for the domain, with our key.
    AcmeTransport management(cancelled_);
    const AcmeReply root = management.Get("https://127.0.0.1:" + std::to_string(world_->ManagementPort()) + "/roots/0");
    ASSERT_EQ(root.Status, 200);
    const std::string rootFile = folder_.Write("root.pem", root.Body);
    EXPECT_EQ(
        CommandSays("openssl verify -CAfile " + rootFile + " -untrusted " + first.ChainPath + " " + first.ChainPath),
        first.ChainPath + ": OK\n");
    EXPECT_THAT(CommandSays("openssl x509 -in " + first.ChainPath + " -noout -ext subjectAltName"),
                HasSubstr("DNS:www.tolvex.test"));
    EXPECT_EQ(CommandSays("openssl x509 -in " + first.ChainPath + " -noout -pubkey"),
              CommandSays("openssl pkey -in " + first.KeyPath + " -pubout"));

    // The CA fetched its token from our server, which no longer answers it.
    std::set<std::string> asked = AskedTokens(world_->AccessLog());
    for (const std::string& token : askedBefore) {
        asked.erase(token);
    }
    ASSERT_EQ(asked.size(), 1u);
    const std::string answer = testing::LoopbackClient::Exchange(
        world_->HttpPort(), "GET /.well-known/acme-challenge/" + *asked.begin() + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 404 Not Found\r\n"));
    EXPECT_EQ(world_->Challenges().Count(), 0u);

    // Ten days are fewer than thirty: renewal is due, and a new obtaining replaces both files
    // with the same account.
    EXPECT_TRUE(NeedsRenewal(first.ChainPath));
    EXPECT_FALSE(CurrentAcmeCertificate(tls_, kDomain));
    EXPECT_TRUE(CurrentAcmeCertificate(tls_, kDomain, std::time(nullptr) - 25 * kDay));
    const std::string firstChain = TempFolder::Read(first.ChainPath);
    const std::string firstKey = TempFolder::Read(first.KeyPath);
    const std::string account = TempFolder::Read(tls_ + "/acme-account.key");
    const AcmeCertificate renewed = Obtain(world_->Challenges());
    EXPECT_EQ(renewed.ChainPath, first.ChainPath);
    EXPECT_NE(TempFolder::Read(renewed.ChainPath), firstChain);
    EXPECT_NE(TempFolder::Read(renewed.KeyPath), firstKey);
    EXPECT_EQ(TempFolder::Read(tls_ + "/acme-account.key"), account);
    EXPECT_EQ(CommandSays("openssl verify -CAfile " + rootFile + " -untrusted " + renewed.ChainPath + " " +
                          renewed.ChainPath),
              renewed.ChainPath + ": OK\n");
    EXPECT_EQ(CommandSays("openssl x509 -in " + renewed.ChainPath + " -noout -pubkey"),
              CommandSays("openssl pkey -in " + renewed.KeyPath + " -pubout"));
}

// A server that does not answer the challenge (the token put where no handler reads it): the
// CA's refusal in its own words, and nothing written.
TEST_F(AcmeIssuanceTest, AChallengeTheCaCannotFetchIsRefusedWithItsDetail) {
    request::AcmeChallenges unseen;
    const std::string error = ErrorOfObtain(unseen);
    EXPECT_THAT(error, StartsWith("ACME: serwer odrzucił weryfikację domeny www.tolvex.test: "));
    EXPECT_THAT(error, HasSubstr("404"));
    EXPECT_EQ(unseen.Count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(tls_ + "/acme-cert.pem"));
    EXPECT_FALSE(std::filesystem::exists(tls_ + "/acme-key.pem"));
}

TEST_F(AcmeIssuanceTest, CancelledWhileTheDomainIsCheckedLeavesNoTokenAndNoFiles) {
    AcmeClient client(world_->Challenges(), [this](const std::string& step) {
        if (step.starts_with("ACME: weryfikacja domeny")) {
            EXPECT_EQ(world_->Challenges().Count(), 1u);
            cancelled_ = true;
        }
    });
    try {
        client.Obtain(Request(), cancelled_);
        ADD_FAILURE() << "not cancelled";
    } catch (const AcmeCancelled& error) {
        EXPECT_STREQ(error.what(), "ACME: przerwano uzyskiwanie certyfikatu.");
    }
    EXPECT_EQ(world_->Challenges().Count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(tls_ + "/acme-cert.pem"));
}

// The CA is trusted through SSL_CERT_FILE: without it, pebble's certificate is no CA's.
TEST_F(AcmeIssuanceTest, ACaNotTrustedIsNamed) {
    const testing::ScopedEnv systemCas("SSL_CERT_FILE", nullptr);
    EXPECT_EQ(ErrorOfObtain(world_->Challenges()),
              "ACME: nie można połączyć się z " + world_->DirectoryUrl() + ": certyfikat serwera nie jest zaufany.");
}

}  // namespace
}  // namespace tolvex::certs
