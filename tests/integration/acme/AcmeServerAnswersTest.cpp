// The client against servers that answer wrongly or not at all: a small server of our own
// engine on loopback plays the CA.
#include <atomic>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "certs/AcmeClient.h"
#include "certs/AcmeJws.h"
#include "certs/AcmeSession.h"
#include "certs/AcmeTransport.h"
#include "http/Request.h"
#include "http/Response.h"
#include "http/Server.h"
#include "support/Base64Url.h"
#include "support/Ports.h"
#include "support/TempFolder.h"

namespace tolvex::certs {
namespace {

using Json = nlohmann::json;

constexpr const char* kBadNonce =
    R"({"type":"urn:ietf:params:acme:error:badNonce","detail":"JWS has an invalid anti-replay nonce","status":400})";

class AcmeServerAnswersTest : public ::testing::Test {
protected:
    AcmeServerAnswersTest() {
        server_.ParseParams = false;
        server_.Limits.MaxRequestsPerConnection = 1;
        server_.SetDefaultPort(0);
        server_.OnRequest = [this](http::Request& request, http::Response& response) { Answer(request, response); };
        server_.SetActive(true);
        // Port 0 lets the system choose, so the real port can only be read from Bindings once the
        // server is active, which is why base_ is built after SetActive.
        base_ = "http://127.0.0.1:" + std::to_string(server_.Bindings[0].Port);
    }
    ~AcmeServerAnswersTest() override { server_.SetActive(false); }

    // Runs on the server's threads, so the lock covers requests_ and nonces_, which the test body
    // reads afterwards. Each path plays one kind of bad CA: HTML instead of JSON, a body too big,
    // a directory demanding external account binding, a nonce source, and an account endpoint
    // whose answers badNonces_ and failWith_ choose.
    void Answer(const http::Request& request, http::Response& response) {
        const std::lock_guard lock(mutex_);
        ++requests_;
        const std::string& path = request.RequestPath;
        if (path == "/html") {
            response.BodyText = "<!DOCTYPE html><html><body><h1>Witaj!</h1></body></html>";
        } else if (path == "/huge") {
            response.BodyType = "application/json";
            // One byte past AcmeTransport::kMaxBody, so the transport has to reject the body as
            // too large rather than parse it.
            response.BodyText = std::string(AcmeTransport::kMaxBody + 1, ' ');
        } else if (path == "/eab") {
            response.BodyType = "application/json";
            response.BodyText = R"({"newNonce":")" + base_ + R"(/nonce","newAccount":")" + base_ +
                                R"(/acct","newOrder":")" + base_ +
                                R"(/order","meta":{"externalAccountRequired":true}})";
        } else if (path == "/nonce") {
            // The nonce comes only in this header, so the first signed POST carries "fromHead".
            response.Headers.Add("Replay-Nonce: fromHead");
        } else if (path == "/acct" && request.Command == "POST") {
            const Json jws = Json::parse(request.ParamText);
            // Decodes the base64url protected header of the posted JWS and records its nonce, so
            // tests see which nonce each attempt signed.
            nonces_.push_back(Json::parse(testing::FromBase64Url(jws.at("protected"))).at("nonce"));
            // The first badNonces_ posts are refused, each with a fresh nonce numbered by the
            // posts so far: with badNonces_ = 1, post 1 signs fromHead and gets fromRefusal1, and
            // post 2 signs that and passes.
            if (nonces_.size() <= badNonces_) {
                response.SetStatus(400);
                response.BodyType = "application/problem+json";
                response.BodyText = kBadNonce;
                response.Headers.Add("Replay-Nonce: fromRefusal" + std::to_string(nonces_.size()));
            } else if (failWith_ != 0) {
                response.SetStatus(failWith_);
                response.BodyText = "<html>Upstream failed</html>";
            } else {
                response.SetStatus(201);
                response.BodyType = "application/json";
                response.BodyText = R"({"status":"valid"})";
                response.Headers.Add("Location: " + base_ + "/acct/1");
            }
        } else {
            response.SetStatus(404);
            response.BodyText = "Not found";
        }
    }

    // Runs a whole Obtain against the given directory and returns the AcmeError text, or "no
    // error" if none is thrown; certificates would go to folder_/tls.
    std::string ErrorOfObtain(const std::string& directory, const std::string& domain = "www.tolvex.test") {
        request::AcmeChallenges challenges;
        AcmeClient client(challenges, nullptr);
        try {
            client.Obtain({domain, directory, "", folder_ / "tls", nullptr}, cancelled_);
        } catch (const AcmeError& error) {
            return error.what();
        }
        return "no error";
    }

    // One signed POST to /acct with a fresh P-256 key, its first nonce fetched from /nonce;
    // returns the reply or lets AcmeError through.
    AcmeReply PostAccount() {
        AcmeTransport transport(cancelled_);
        const AcmeAccountKey key(MakeP256Key());
        AcmeSession session(transport, key, base_ + "/nonce");
        // The last argument names the step, and refusal messages quote it.
        return session.Post(base_ + "/acct", "{}", "rejestrację konta");
    }

    http::Server server_;
    std::string base_;
    std::mutex mutex_;
    int requests_ = 0;
    std::vector<std::string> nonces_;
    // Number of leading /acct posts refused with badNonce; after them a non-zero failWith_ is the
    // status of every answer.
    std::size_t badNonces_ = 0;
    int failWith_ = 0;
    std::atomic<bool> cancelled_{false};
    testing::TempFolder folder_;
};

TEST_F(AcmeServerAnswersTest, ADirectoryThatIsNoneGivesAPolishError) {
    int closedPort = 0;
    {
        // The blocker holds its port only until the end of this block, so afterwards nothing
        // listens on closedPort.
        const testing::PortBlocker released;
        closedPort = released.Port();
    }
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort) + "/dir";
    const std::string tls = "https" + base_.substr(4) + "/dir";
    const std::string noScheme = base_.substr(7) + "/html";  // taken as https, never as plain http
    const std::pair<std::string, std::string> cases[] = {
        {base_ + "/html", "ACME: nieprawidłowa odpowiedź serwera (katalog): to nie jest obiekt JSON."},
        {base_ + "/brak", "ACME: serwer nie podał katalogu pod adresem " + base_ + "/brak (kod HTTP 404)."},
        {closed, "ACME: nie można połączyć się z " + closed + ": serwer nie przyjmuje połączeń."},
        {tls, "ACME: nie można połączyć się z " + tls + ": nieudane połączenie TLS."},
        {noScheme, "ACME: nie można połączyć się z " + noScheme + ": nieudane połączenie TLS."},
        {base_ + "/huge", "ACME: nie można połączyć się z " + base_ + "/huge: odpowiedź serwera jest za duża."},
        {"file:///etc/passwd",
         "ACME: nie można połączyć się z file:///etc/passwd: nieprawidłowy adres (dozwolone są adresy http:// i "
         "https://)."},
        {base_ + "/eab",
         "ACME: serwer " + base_ + "/eab wymaga powiązania z kontem zewnętrznym (EAB), którego program nie obsługuje."},
    };
    for (const auto& [directory, error] : cases) {
        EXPECT_EQ(ErrorOfObtain(directory), error);
    }
    // Nothing was made for a CA that never answered as one.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "tls"));
}

TEST_F(AcmeServerAnswersTest, AWrongDomainIsRefusedBeforeAnyRequest) {
    // The wildcard is refused while checking the name, so the server counts no request even though
    // the directory would be reachable.
    EXPECT_EQ(ErrorOfObtain(base_ + "/eab", "*.tolvex.test"), "ACME: nieprawidłowa nazwa domeny „*.tolvex.test”.");
    EXPECT_EQ(requests_, 0);
}

TEST_F(AcmeServerAnswersTest, ABadNonceIsTriedOnceMoreWithTheNonceItBrought) {
    badNonces_ = 1;
    const AcmeReply reply = PostAccount();
    EXPECT_EQ(reply.Status, 201);
    EXPECT_EQ(reply.Location, base_ + "/acct/1");
    EXPECT_EQ(nonces_, (std::vector<std::string>{"fromHead", "fromRefusal1"}));
}

TEST_F(AcmeServerAnswersTest, RefusalsNameTheStepWithTheServersDetailOrItsStatus) {
    struct Case {
        std::size_t BadNonces;
        int FailWith;
        std::string Error;
        std::size_t Posts;
    };
    // Two refusals in a row: the client retries only once, so the second refusal ends it with the
    // server's detail after 2 posts. A 502 is not retried: 1 post, and the status stands in for
    // the detail.
    const Case cases[] = {
        {2, 0, "ACME: serwer odrzucił rejestrację konta: JWS has an invalid anti-replay nonce.", 2},
        {0, 502, "ACME: serwer odrzucił rejestrację konta (kod HTTP 502).", 1},
    };
    for (const Case& c : cases) {
        badNonces_ = c.BadNonces;
        failWith_ = c.FailWith;
        // The fixture server lives across cases, so the nonces are cleared to count each case's
        // posts alone.
        nonces_.clear();
        try {
            PostAccount();
            ADD_FAILURE() << c.Error;
        } catch (const AcmeError& error) {
            EXPECT_EQ(std::string(error.what()), c.Error);
        }
        EXPECT_EQ(nonces_.size(), c.Posts) << c.Error;
    }
}

}  // namespace
}  // namespace tolvex::certs
