// HTTPS ports of the engine over loopback, with OpenSSL as the client.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "http/Error.h"
#include "http/Server.h"
#include "http/TlsCertificateSlot.h"
#include "platform/FileSystem.h"
#include "support/LoopbackClient.h"
#include "support/WaitUntil.h"
#include "support/Ports.h"
#include "support/TempFolder.h"
#include "support/TlsClient.h"
#include "support/WithoutDate.h"

namespace tolvex::http {
namespace {

using testing::LoopbackClient;
using testing::TestCertificate;
using testing::TlsClient;
using testing::WaitUntil;
using Clock = std::chrono::steady_clock;

// Cycles through 53 characters from 'A' ('A' at 0, 53, 106, …). Any range offset that is wrong by
// other than a multiple of 53 gives different bytes: bytes 100–199 start at 'A' + 47.
std::string Varied(std::size_t size) {
    std::string bytes;
    bytes.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>('A' + i % 53));
    }
    return bytes;
}

// A server with a plain port and an HTTPS port on 127.0.0.1; the handler serves a file of
// varied bytes (/file), a big body (/big) and notes how each request came.
class TlsServerTest : public ::testing::Test {
protected:
    TlsServerTest() : certificate_(TestCertificate::Make("pierwszy")) {
        // The slot is shared with the TLS binding, so Replace on it later changes what new
        // connections get. The content is 3 MiB plus 7 bytes, written to a file that /file serves.
        slot_ = std::make_shared<TlsCertificateSlot>(TlsContext::FromPem(certificate_.ChainPem, certificate_.KeyPem));
        content_ = Varied(3 * 1024 * 1024 + 7);
        filePath_ = folder_.Write("plik.bin", content_);
        server_.ServerSoftware = "S";
        server_.OnRequest = [this](Request& request, Response& response) {
            ++requests_;
            (request.OverTls ? overTls_ : overPlain_)++;
            response.BodyType = "application/octet-stream";
            if (request.RequestPath == "/file") {
                platform::OpenedEntry file = platform::OpenEntry(filePath_);
                // The file's descriptor is moved into the response along with its size.
                response.UseFile(std::move(file.Fd), file.Size);
            } else if (request.RequestPath == "/big") {
                // 32 MiB cannot all fit into socket buffers while the client reads nothing, so the
                // stall test can see the send make no progress.
                response.BodyText = std::string(32 * 1024 * 1024, 'x');
            } else {
                response.BodyText = "ok " + request.RequestPath;
            }
        };
        // Bindings[0] is plain and Bindings[1] is TLS, both with port 0; Start reads back the
        // ports the system chose.
        Binding& plain = server_.Bindings.Add();
        plain.IP = "127.0.0.1";
        plain.Port = 0;
        Binding& secure = server_.Bindings.Add();
        secure.IP = "127.0.0.1";
        secure.Port = 0;
        secure.Tls = slot_;
    }
    // Deactivates before any member is destroyed: the handler uses requests_ and other members
    // declared after server_, which are destroyed before it.
    ~TlsServerTest() override { server_.SetActive(false); }

    void Start() {
        server_.SetActive(true);
        plainPort_ = server_.Bindings[0].Port;
        tlsPort_ = server_.Bindings[1].Port;
    }

    testing::TempFolder folder_;
    TestCertificate certificate_;
    std::shared_ptr<TlsCertificateSlot> slot_;
    std::string content_;
    std::string filePath_;
    Server server_;
    int plainPort_ = 0;
    int tlsPort_ = 0;
    std::atomic<int> requests_{0};
    std::atomic<int> overTls_{0};
    std::atomic<int> overPlain_{0};
};

std::string Head(const std::string& status, std::int64_t length, const std::string& connection,
                 const std::string& extra = "") {
    // `connection` is a whole header line or empty, and `extra` adds lines such as Content-Range.
    // There is no Date, matching WithoutDate.
    return "HTTP/1.1 " + status +
           "\r\nServer: S\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) +
           "\r\n" + connection + extra + "\r\n";
}

TEST_F(TlsServerTest, FilesRangesAndKeptConnectionsOverTlsAsOverPlainHttp) {
    Start();
    TlsClient client(tlsPort_);
    ASSERT_TRUE(client.Handshaken());
    // Two requests on one connection: a range, then the whole file with the close.
    client.Send("GET /file HTTP/1.1\r\nHost: x\r\nRange: bytes=100-199\r\n\r\n");
    // The range 100–199 is inclusive, so 100 bytes. The connection stays open, so exactly that
    // many bytes are read before the next request.
    std::string expected = Head("206 Partial Content", 100, "",
                                "Content-Range: bytes 100-199/" + std::to_string(content_.size()) + "\r\n") +
                           content_.substr(100, 100);
    EXPECT_EQ(testing::WithoutDate(client.ReceiveBytes(expected.size())), expected);
    // With Connection: close the server ends the stream, so ReceiveAll reads to the end, and
    // CleanEnd checks how it ended.
    client.Send("GET /file HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(testing::WithoutDate(client.ReceiveAll()), Head("200 OK", content_.size(), "Connection: close\r\n") + content_);
    EXPECT_TRUE(client.CleanEnd()) << "the TLS stream ends with close_notify";

    LoopbackClient plain(plainPort_);
    // An HTTP/1.0 request on the plain port is answered and closed, and it counts as the one plain
    // request.
    plain.Send("GET /plain HTTP/1.0\r\n\r\n");
    EXPECT_EQ(testing::WithoutDate(plain.ReceiveAll()), Head("200 OK", 9, "Connection: close\r\n") + "ok /plain");
    EXPECT_EQ(overTls_, 2);
    EXPECT_EQ(overPlain_, 1);
}

struct HandshakeCase {
    // Version and Alpn are checked only when Handshaken is expected; an empty Alpn means no
    // protocol was agreed.
    const char* Name;
    TlsClient::Options Options;
    bool Handshaken;
    const char* Version;
    const char* Alpn;
};

class TlsHandshakeTest : public TlsServerTest, public ::testing::WithParamInterface<HandshakeCase> {};

TEST_P(TlsHandshakeTest, VersionsAndAlpn) {
    const HandshakeCase& c = GetParam();
    Start();
    TlsClient client(tlsPort_, c.Options);
    ASSERT_EQ(client.Handshaken(), c.Handshaken);
    if (c.Handshaken) {
        EXPECT_EQ(client.Version(), c.Version);
        EXPECT_EQ(client.Alpn(), c.Alpn);
        client.Send("GET /a HTTP/1.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(testing::WithoutDate(client.ReceiveAll()), Head("200 OK", 5, "Connection: close\r\n") + "ok /a");
    }
    // Waits for the server's thread to end, even after a refused handshake. requests_ counts only
    // calls that reached the handler.
    EXPECT_TRUE(WaitUntil([&] { return server_.PeerThreadCount() == 0; }));
    EXPECT_EQ(requests_, c.Handshaken ? 1 : 0);
}

// From h2 and http/1.1 the server agrees on http/1.1. Offered only h2, the handshake still
// succeeds with no protocol. TLS 1.2 works, while TLS 1.1 and 1.0 are refused.
INSTANTIATE_TEST_SUITE_P(
    Clients, TlsHandshakeTest,
    ::testing::Values(HandshakeCase{"BrowserAlpn", {{"h2", "http/1.1"}}, true, "TLSv1.3", "http/1.1"},
                      HandshakeCase{"NoAlpn", {}, true, "TLSv1.3", ""},
                      HandshakeCase{"OnlyHttp2", {{"h2"}}, true, "TLSv1.3", ""},
                      HandshakeCase{"Tls12", {{"http/1.1"}, TLS1_2_VERSION}, true, "TLSv1.2", "http/1.1"},
                      HandshakeCase{"Tls11Refused", {{}, TLS1_1_VERSION}, false, "", ""},
                      HandshakeCase{"Tls10Refused", {{}, TLS1_VERSION}, false, "", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

class TlsResumptionTest : public TlsServerTest, public ::testing::WithParamInterface<int> {};

TEST_P(TlsResumptionTest, SecondConnectionResumesTheFirstOnesSession) {
    Start();
    // The first connection's session is kept after the connection closes and is freed by the test
    // at the end.
    SSL_SESSION* session = nullptr;
    {
        TlsClient first(tlsPort_, {{}, GetParam()});
        ASSERT_TRUE(first.Handshaken());
        EXPECT_FALSE(first.Resumed());
        first.Send("GET /a HTTP/1.1\r\nConnection: close\r\n\r\n");
        testing::WithoutDate(first.ReceiveAll());
        session = first.Session();
    }
    // The third Options field carries the session to offer, and Resumed reports whether the server
    // accepted it.
    TlsClient second(tlsPort_, {{}, GetParam(), session});
    EXPECT_TRUE(second.Handshaken());
    EXPECT_TRUE(second.Resumed());
    SSL_SESSION_free(session);
}

// TLS 1.2 resumes from the server's cache or a ticket, TLS 1.3 from a ticket.
INSTANTIATE_TEST_SUITE_P(Versions, TlsResumptionTest, ::testing::Values(TLS1_2_VERSION, TLS1_3_VERSION));

TEST_F(TlsServerTest, ConnectionEndedForIdlenessSaysSoAndItsSessionResumesByItsId) {
    // Both limits at 300 ms: the server ends the kept connection once it idles after its response,
    // and the silent one after its handshake.
    server_.Limits.KeepAliveIdleMs = 300;
    server_.Limits.IdleTimeoutMs = 300;
    Start();
    // TLS 1.2 with the fourth Options field set, the setting this test uses to resume by session
    // id.
    const TlsClient::Options byId{{}, TLS1_2_VERSION, nullptr, true};
    SSL_SESSION* session = nullptr;
    {
        TlsClient kept(tlsPort_, byId);
        ASSERT_TRUE(kept.Handshaken());
        kept.Send("GET /a HTTP/1.1\r\nHost: h\r\n\r\n");
        EXPECT_TRUE(kept.ReceiveAll().ends_with("ok /a"));  // then the server's end, once idle
        EXPECT_TRUE(kept.CleanEnd());
        session = kept.Session();
    }
    {
        // Says nothing after its handshake: the server must end it cleanly, without data.
        TlsClient silent(tlsPort_);  // never says a word after its handshake
        ASSERT_TRUE(silent.Handshaken());
        EXPECT_EQ(silent.ReceiveAll(), "");
        EXPECT_TRUE(silent.CleanEnd());
    }
    // A new connection offering the first session must resume it, even though the server ended
    // that connection for idleness.
    TlsClient::Options resume = byId;
    resume.Resume = session;
    TlsClient again(tlsPort_, resume);
    EXPECT_TRUE(again.Handshaken());
    EXPECT_TRUE(again.Resumed());
    SSL_SESSION_free(session);
}

TEST_F(TlsServerTest, PlainRequestToTheHttpsPortIsToldWhatThePortSpeaks) {
    Start();
    // The Content-Length counts bytes, so the Polish line's multibyte UTF-8 characters count more
    // than once, as std::string::size does.
    const std::string text =
        "Ten port obsługuje tylko HTTPS: użyj adresu zaczynającego się od https://.\r\n"
        "This port speaks HTTPS only: use an https:// address.\r\n";
    // A plain request to the TLS port gets a 400 with this text and a close, and never reaches the
    // handler.
    EXPECT_EQ(testing::WithoutDate(LoopbackClient::Exchange(tlsPort_, "GET / HTTP/1.1\r\nHost: x\r\n\r\n")),
              "HTTP/1.1 400 Bad Request\r\nServer: S\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                  std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
    EXPECT_EQ(requests_, 0);
}

// Whatever a client sends before its handshake is done, it never reaches the handler, never
// holds its thread past the head's deadline, and the server goes on serving.
TEST_F(TlsServerTest, ClientsThatNeverFinishAHandshakeEndQuietlyByTheHeadDeadline) {
    // IdleTimeoutMs is set far above 4 s, so only the 300 ms head deadline can end these
    // connections in time.
    server_.Limits.HeadTimeoutMs = 300;
    server_.Limits.IdleTimeoutMs = 30000;
    Start();
    const std::string starts[] = {
        "",                                            // nothing at all
        std::string("\x16\x03\x01\x02\x00\x01", 6),    // a ClientHello begun, never ended
        std::string("\x16\x03\x01\x00\x05hello", 10),  // a record that is no handshake
    };
    for (const std::string& start : starts) {
        LoopbackClient client(tlsPort_);
        client.Send(start);
        auto began = Clock::now();
        // Waits up to 5000 ms; ending within 4 s shows the server closed the connection by its
        // deadline.
        std::string answer = testing::WithoutDate(client.ReceiveAll(5000));
        EXPECT_LT(Clock::now() - began, std::chrono::seconds(4)) << "starting with " << start.size() << " bytes";
        // A failed handshake may bring an alert, never an HTTP answer.
        EXPECT_EQ(answer.find("HTTP/"), std::string::npos);
    }
    // Once every half-begun connection has gone, a full handshake and request still work, and it
    // is the only request the handler ever saw.
    EXPECT_TRUE(WaitUntil([&] { return server_.PeerThreadCount() == 0; }));
    TlsClient after(tlsPort_);
    ASSERT_TRUE(after.Handshaken());
    after.Send("GET /a HTTP/1.0\r\n\r\n");
    EXPECT_EQ(testing::WithoutDate(after.ReceiveAll()), Head("200 OK", 5, "Connection: close\r\n") + "ok /a");
    EXPECT_EQ(requests_, 1);
}

TEST_F(TlsServerTest, ResponseThatMakesNoProgressEndsOverTlsToo) {
    // The client reads none of the 32 MiB /big body, so after 300 ms without progress the server
    // must end the connection and its thread, within 4 s.
    server_.Limits.SendStallMs = 300;
    Start();
    TlsClient client(tlsPort_);
    ASSERT_TRUE(client.Handshaken());
    client.Send("GET /big HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&] { return requests_ == 1; }));
    // The client reads nothing until the server has given up.
    EXPECT_TRUE(WaitUntil([&] { return server_.PeerThreadCount() == 0; }, std::chrono::milliseconds(4000)));
}

// Browsers open connections ahead of their requests: one that is secured and still silent
// gives its place to a new connection of its address, as an idle kept connection does.
TEST_F(TlsServerTest, SecuredConnectionWaitingForItsFirstRequestIsTheFirstToGoAtTheAddressCap) {
    // Two per address. Both first connections finish their handshake and stay silent. The third
    // arrival makes the server close the oldest, which reads nothing, while `second` still gets
    // its answer.
    server_.MaxConnectionsPerAddress = 2;
    Start();
    TlsClient oldest(tlsPort_);
    TlsClient second(tlsPort_);
    ASSERT_TRUE(oldest.Handshaken() && second.Handshaken());
    ASSERT_TRUE(WaitUntil([&] { return server_.PeerThreadCount() == 2; }));
    TlsClient third(tlsPort_);
    ASSERT_TRUE(third.Handshaken());
    third.Send("GET /a HTTP/1.0\r\n\r\n");
    EXPECT_EQ(testing::WithoutDate(third.ReceiveAll()), Head("200 OK", 5, "Connection: close\r\n") + "ok /a");
    EXPECT_EQ(testing::WithoutDate(oldest.ReceiveAll()), "");
    second.Send("GET /b HTTP/1.0\r\n\r\n");
    EXPECT_EQ(testing::WithoutDate(second.ReceiveAll()), Head("200 OK", 5, "Connection: close\r\n") + "ok /b");
}

TEST_F(TlsServerTest, ReplacedCertificateReachesNewConnectionsWhileOpenOnesKeepTheirs) {
    Start();
    TlsClient before(tlsPort_);
    ASSERT_TRUE(before.Handshaken());
    EXPECT_EQ(before.PeerCommonName(), "pierwszy");

    TestCertificate next = TestCertificate::Make("drugi", "P-384");
    // Swaps the context in the shared slot: the next handshake presents "drugi" with a P-384 key.
    // The connection already open keeps its certificate and still serves.
    slot_->Replace(TlsContext::FromPem(next.ChainPem, next.KeyPem));
    TlsClient after(tlsPort_);
    ASSERT_TRUE(after.Handshaken());
    EXPECT_EQ(after.PeerCommonName(), "drugi");

    before.Send("GET /a HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(testing::WithoutDate(before.ReceiveAll()), Head("200 OK", 5, "Connection: close\r\n") + "ok /a");
}

TEST_F(TlsServerTest, BusyPortThatIsNotRequiredLeavesTheOthersServing) {
    // PortBlocker holds a port. Because the TLS binding is not Required, activation succeeds,
    // records the bind failure's message in Failure, and the plain port serves.
    testing::PortBlocker busy;
    server_.Bindings[1].Port = busy.Port();
    server_.Bindings[1].Required = false;
    Start();
    EXPECT_EQ(server_.Bindings[1].Failure, CouldNotBindSocket().what());
    EXPECT_EQ(testing::WithoutDate(LoopbackClient::Exchange(plainPort_, "GET /a HTTP/1.0\r\n\r\n")),
              Head("200 OK", 5, "Connection: close\r\n") + "ok /a");
    server_.SetActive(false);

    // Once the port is free, the next activation takes it.
    busy.Release();
    Start();
    EXPECT_EQ(server_.Bindings[1].Failure, "");
    TlsClient client(tlsPort_);
    EXPECT_TRUE(client.Handshaken());
    server_.SetActive(false);

    // A required one still fails the whole activation.
    testing::PortBlocker again;
    // Required again: the bind failure aborts the whole activation, and the plain port must not be
    // left accepting.
    server_.Bindings[1].Port = again.Port();
    server_.Bindings[1].Required = true;
    EXPECT_THROW(server_.SetActive(true), CouldNotBindSocket);
    EXPECT_FALSE(server_.Active());
    EXPECT_FALSE(testing::Accepts(server_.Bindings[0].Port));
}

struct SetupCase {
    const char* Name;
    // Builds the context from a fresh certificate and a second one, in a folder for files.
    std::function<void(const TestCertificate&, const TestCertificate&, const std::string& folder)> Make;
    // The expected message from TlsSetupError.
    std::string Message;  // expected; "<folder>" stands for the folder
};

class TlsSetupTest : public ::testing::TestWithParam<SetupCase> {};

TEST_P(TlsSetupTest, RefusedWithAPolishSentence) {
    testing::TempFolder folder;
    TestCertificate one = TestCertificate::Make("jeden");
    TestCertificate two = TestCertificate::Make("dwa");
    std::string expected = GetParam().Message;
    // Replaces the 8-character "<folder>" once with the real path.
    if (std::size_t at = expected.find("<folder>"); at != std::string::npos) {
        expected.replace(at, 8, folder.Path());
    }
    try {
        GetParam().Make(one, two, folder.Path());
        FAIL() << "no TlsSetupError";
    } catch (const TlsSetupError& error) {
        EXPECT_EQ(std::string(error.what()), expected);
    }
}

// Binary mode writes the text unchanged, and the temporary stream closes at the end of the
// statement, so the file is complete before it is read.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each case builds a context wrongly and expects its Polish message: another certificate's key, a
// key text as the certificate, a chain as the key, a missing certificate file, a folder as the key
// file, and a key file as the certificate file.
INSTANTIATE_TEST_SUITE_P(
    Cases, TlsSetupTest,
    ::testing::Values(SetupCase{"KeyOfAnotherCertificate",
                                [](const TestCertificate& one, const TestCertificate& two, const std::string&) {
                                    TlsContext::FromPem(one.ChainPem, two.KeyPem);
                                },
                                "Klucz prywatny nie pasuje do certyfikatu."},
                      SetupCase{"TextWithoutCertificate",
                                [](const TestCertificate& one, const TestCertificate&, const std::string&) {
                                    TlsContext::FromPem(one.KeyPem, one.KeyPem);
                                },
                                "Tekst certyfikatu nie zawiera certyfikatu w formacie PEM."},
                      SetupCase{"TextWithoutKey",
                                [](const TestCertificate& one, const TestCertificate&, const std::string&) {
                                    TlsContext::FromPem(one.ChainPem, one.ChainPem);
                                },
                                "Tekst klucza nie zawiera klucza prywatnego w formacie PEM (bez hasła)."},
                      SetupCase{"MissingCertificateFile",
                                [](const TestCertificate& one, const TestCertificate&, const std::string& folder) {
                                    WriteText(folder + "/key.pem", one.KeyPem);
                                    TlsContext::FromFiles(folder + "/brak.pem", folder + "/key.pem");
                                },
                                "Nie można odczytać pliku certyfikatu „<folder>/brak.pem”."},
                      SetupCase{"FolderAsKeyFile",
                                [](const TestCertificate& one, const TestCertificate&, const std::string& folder) {
                                    WriteText(folder + "/cert.pem", one.ChainPem);
                                    TlsContext::FromFiles(folder + "/cert.pem", folder);
                                },
                                "Nie można odczytać pliku klucza „<folder>”."},
                      SetupCase{"KeyFileAsCertificateFile",
                                [](const TestCertificate& one, const TestCertificate&, const std::string& folder) {
                                    WriteText(folder + "/key.pem", one.KeyPem);
                                    TlsContext::FromFiles(folder + "/key.pem", folder + "/key.pem");
                                },
                                "Plik „<folder>/key.pem” nie zawiera certyfikatu w formacie PEM."}),
    [](const auto& info) { return std::string(info.param.Name); });

// The chain file holds the leaf first, then another certificate, with the leaf's key. The server
// must present the leaf, whose common name is "liść".
TEST(TlsSetup, FilesWithAChainServeTheLeaf) {
    testing::TempFolder folder;
    TestCertificate leaf = TestCertificate::Make("liść");
    TestCertificate other = TestCertificate::Make("pośredni");
    WriteText(folder.Path() + "/chain.pem", leaf.ChainPem + other.ChainPem);
    WriteText(folder.Path() + "/key.pem", leaf.KeyPem);
    auto slot = std::make_shared<TlsCertificateSlot>(
        TlsContext::FromFiles(folder.Path() + "/chain.pem", folder.Path() + "/key.pem"));
    Server server;
    server.SetDefaultPort(0);
    server.OnRequest = [](Request&, Response& response) { response.BodyText = "ok"; };
    // The one binding added here is TLS, and the client reads its port from Bindings[0] after
    // activation.
    server.Bindings.Add().Tls = slot;
    server.SetActive(true);
    TlsClient client(server.Bindings[0].Port);
    ASSERT_TRUE(client.Handshaken());
    EXPECT_EQ(client.PeerCommonName(), "liść");
}

}  // namespace
}  // namespace tolvex::http
