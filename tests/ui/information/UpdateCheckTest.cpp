/*
 * Tests UpdateCheck and HttpFetch against FakeHttpServer instances reached through
 * TOLVEX_UPDATE_URL, which is set before each check is built. A check first fetches the version
 * path. An answer that is byte for byte the running version ends it as up to date; any other body,
 * even "1.1\r\n" or an error page, leads on to fetching the news. Outcome records the check's
 * signals in order. The cases show that each fetch that reaches the server reports connected and
 * then disconnected. A check ends at "up to date", "news" or "failed". Tests wait for that end,
 * then check the sequence and the data it carried.
 */
#include <algorithm>

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/FakeHttpServer.h"
#include "support/QtTestSupport.h"
#include "support/ScopedEnv.h"
#include "ui/HttpFetch.h"
#include "ui/UpdateCheck.h"

namespace tolvex::ui {
namespace {

using testing::FakeHttpServer;
using testing::SpinUntil;

constexpr char kVersion[] = "/update_ver_mirrowind.php";
constexpr char kNews[] = "/update_whatnew_mirrowind.php";

// What a check said, in order.
struct Outcome {
    QStringList Events;
    QByteArray Version;
    QString News;

    // The lambdas capture this, so an Outcome must stay at one address for as long as its check
    // can emit.
    explicit Outcome(UpdateCheck& check) {
        QObject::connect(&check, &UpdateCheck::Connected, [this] { Events << "connected"; });
        QObject::connect(&check, &UpdateCheck::Disconnected, [this] { Events << "disconnected"; });
        QObject::connect(&check, &UpdateCheck::VersionReceived, [this](const QByteArray& body) {
            Events << "version";
            Version = body;
        });
        QObject::connect(&check, &UpdateCheck::UpToDate, [this] { Events << "up to date"; });
        QObject::connect(&check, &UpdateCheck::NewsReceived, [this](const QString& text) {
            Events << "news";
            News = text;
        });
        QObject::connect(&check, &UpdateCheck::Failed, [this] { Events << "failed"; });
    }
    bool Ended() const { return Events.contains("up to date") || Events.contains("news") || Events.contains("failed"); }
};

// Names each folder directly under the system temp folder that still holds a whatnew.tmp file. The
// test requires none to be left after the checks.
QStringList WhatnewFilesInTemp() {
    QStringList found;
    QDir temp = QDir::temp();
    for (const QString& folder : temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFile::exists(temp.filePath(folder + "/whatnew.tmp"))) {
            found << folder;
        }
    }
    return found;
}

TEST(UpdateCheckTest, AnswersOfTheServer) {
    struct Case {
        const char* name;
        QByteArray versionAnswer;
        QByteArray newsAnswer;
        QStringList events;
        QByteArray version;
        QString news;
    };
    // Both fetches run, each wrapped in connected and disconnected, and the check ends with the
    // news.
    const QStringList newer = {"connected", "disconnected", "version", "connected", "disconnected", "news"};
    const Case cases[] = {
        {"the running version",
         FakeHttpServer::Ok("1.1"),
         "",
         {"connected", "disconnected", "version", "up to date"},
         "1.1",
         ""},
        {"a newer version", FakeHttpServer::Ok("1.2"), FakeHttpServer::Ok("Nowości:\r\n- szybciej"), newer, "1.2",
         "Nowości:\r\n- szybciej"},
        {"the running version and a line break", FakeHttpServer::Ok("1.1\r\n"), FakeHttpServer::Ok("x"), newer,
         "1.1\r\n", "x"},
        {"news as RTF", FakeHttpServer::Ok("1.2"),
         FakeHttpServer::Ok(
             "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Tahoma;}}\\f0 Poprawki b\\'b3\\'eaddw\\par Nowe okna\\par}"),
         newer, "1.2", "Poprawki błęddw\nNowe okna\n"},
        {"an error page is a version too", "HTTP/1.0 404 Not Found\r\n\r\n<h1>Brak</h1>",
         "HTTP/1.0 500 Server Error\r\n\r\nawaria", newer, "<h1>Brak</h1>", "awaria"},
        {"no status line is no answer", "1.1", "", {"connected", "disconnected", "failed"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        server.Answer(kVersion, c.versionAnswer);
        server.Answer(kNews, c.newsAnswer);
        testing::ScopedEnv url("TOLVEX_UPDATE_URL", server.Base().constData());
        UpdateCheck check;
        Outcome outcome(check);
        check.Start();
        ASSERT_TRUE(SpinUntil([&] { return outcome.Ended(); }));
        EXPECT_EQ(outcome.Events, c.events);
        EXPECT_EQ(outcome.Version, c.version);
        EXPECT_EQ(outcome.News, c.news);
        EXPECT_FALSE(check.Running());
        ASSERT_FALSE(server.Requests.isEmpty());
        // The version request is HTTP/1.1 and names the server's port in its Host header.
        EXPECT_TRUE(server.Requests[0].startsWith("GET /update_ver_mirrowind.php HTTP/1.1\r\n"))
            << server.Requests[0].constData();
        EXPECT_TRUE(server.Requests[0].contains("\r\nHost: 127.0.0.1:" + QByteArray::number(server.Port()) + "\r\n"));
    }
    EXPECT_TRUE(WhatnewFilesInTemp().isEmpty());
}

TEST(UpdateCheckTest, RedirectsAreFollowedToAnotherServerButNotInALoop) {
    FakeHttpServer server;
    FakeHttpServer elsewhere;
    server.Answer(kVersion, "HTTP/1.0 302 Found\r\nLocation: /nowa/wersja\r\n\r\nprzeniesione");
    // The chain runs: a relative 302, then a 301 to another server with a lower-case header name,
    // then a relative 303 resolved against that server, then the answer. The check reports only
    // the final body.
    server.Answer("/nowa/wersja", "HTTP/1.0 301 Moved Permanently\r\nlocation: " + elsewhere.Base() + "/v\r\n\r\n");
    elsewhere.Answer("/v", "HTTP/1.0 303 See Other\r\nLocation: /v2\r\n\r\n");
    elsewhere.Answer("/v2", FakeHttpServer::Ok("1.1"));
    server.Answer("/petla", "HTTP/1.0 302 Found\r\nLocation: /petla\r\n\r\n");
    testing::ScopedEnv url("TOLVEX_UPDATE_URL", server.Base().constData());

    UpdateCheck check;
    Outcome outcome(check);
    check.Start();
    ASSERT_TRUE(SpinUntil([&] { return outcome.Ended(); }));
    EXPECT_EQ(outcome.Version, "1.1");
    EXPECT_EQ(outcome.Events, (QStringList{"connected", "disconnected", "version", "up to date"}));

    HttpFetch fetch;
    bool failed = false;
    QObject::connect(&fetch, &HttpFetch::Failed, [&] { failed = true; });
    // A path that redirects to itself must end in Failed instead of following it forever.
    fetch.Start(QUrl(QString::fromLatin1(server.Base() + "/petla")));
    ASSERT_TRUE(SpinUntil([&] { return failed; }));
}

// A server that takes the request and never answers: the fetch gives up at its time limit.
TEST(UpdateCheckTest, ASilentServerFailsAtTheTimeLimit) {
    EXPECT_EQ(HttpFetch::kTimeLimit, std::chrono::seconds(15));
    FakeHttpServer server;
    server.Hold = true;
    testing::ScopedEnv url("TOLVEX_UPDATE_URL", server.Base().constData());
    UpdateCheck check;
    // The shortened limit replaces the 15 s default, so a held request fails within 200 ms of
    // waiting.
    check.SetTimeLimit(std::chrono::milliseconds(200));
    Outcome outcome(check);
    check.Start();
    ASSERT_TRUE(SpinUntil([&] { return outcome.Ended(); }));
    EXPECT_EQ(outcome.Events, (QStringList{"connected", "disconnected", "failed"}));
    EXPECT_FALSE(check.Running());
}

TEST(UpdateCheckTest, NoServerFails) {
    quint16 closedPort = 0;
    {
        FakeHttpServer gone;
        // The server is destroyed when this block ends, leaving its port closed. With no
        // connection made, "failed" is the only event.
        closedPort = gone.Port();
    }
    testing::ScopedEnv url("TOLVEX_UPDATE_URL", ("http://127.0.0.1:" + QByteArray::number(closedPort)).constData());
    UpdateCheck check;
    Outcome outcome(check);
    check.Start();
    ASSERT_TRUE(SpinUntil([&] { return outcome.Ended(); }));
    EXPECT_EQ(outcome.Events, QStringList{"failed"});
}

TEST(UpdateCheckTest, AnEndlessAnswerFails) {
    FakeHttpServer server;
    // A body of 5 × 1024 × 1024 = 5,242,880 bytes ends the check as failed.
    server.Answer(kVersion, FakeHttpServer::Ok(QByteArray(5 * 1024 * 1024, 'x')));
    testing::ScopedEnv url("TOLVEX_UPDATE_URL", server.Base().constData());
    UpdateCheck check;
    Outcome outcome(check);
    check.Start();
    ASSERT_TRUE(SpinUntil([&] { return outcome.Ended(); }));
    EXPECT_EQ(outcome.Events, (QStringList{"connected", "disconnected", "failed"}));
}

TEST(UpdateCheckTest, CancelInTheMiddleEndsTheCheck) {
    for (const char* stage : {"version", "news"}) {
        SCOPED_TRACE(stage);
        FakeHttpServer server;
        // In the "version" pass the server holds every request. In the "news" pass the version is
        // answered with "1.2", so the check moves on to the news.
        const bool holdNews = std::string(stage) == "news";
        server.Answer(kVersion, FakeHttpServer::Ok("1.2"));
        if (!holdNews) {
            server.Hold = true;
        }
        testing::ScopedEnv url("TOLVEX_UPDATE_URL", server.Base().constData());
        UpdateCheck check;
        Outcome outcome(check);
        check.Start();
        // The request the server holds has come (Qt may have sent an answered one twice).
        const QByteArray held = holdNews ? "GET /update_whatnew_mirrowind.php " : "GET /update_ver_mirrowind.php ";
        ASSERT_TRUE(SpinUntil([&] {
            return std::any_of(server.Requests.begin(), server.Requests.end(),
                               [&](const QByteArray& request) { return request.startsWith(held); });
        }));
        EXPECT_TRUE(check.Running());
        // Cancel acts at once: Running() is false when it returns. Exactly one "failed" comes
        // last, and every connected event has its disconnected.
        check.Cancel();
        EXPECT_FALSE(check.Running());
        EXPECT_TRUE(outcome.Events.endsWith("failed"));
        EXPECT_EQ(outcome.Events.count("failed"), 1);
        EXPECT_EQ(outcome.Events.last(1), QStringList{"failed"});
        EXPECT_EQ(outcome.Events.count("connected"), outcome.Events.count("disconnected"));
    }
}

TEST(UpdateCheckTest, TheServerComesFromTheEnvironment) {
    {
        testing::ScopedEnv url("TOLVEX_UPDATE_URL", "http://127.0.0.1:8081");
        EXPECT_EQ(UpdateCheck::ServerBase(), QUrl("http://127.0.0.1:8081"));
    }
    // Without the variable the built-in address is used. It is an http URL with a host.
    testing::ScopedEnv none("TOLVEX_UPDATE_URL", nullptr);
    EXPECT_EQ(UpdateCheck::ServerBase().scheme(), "http");
    EXPECT_FALSE(UpdateCheck::ServerBase().host().isEmpty());
}

TEST(UpdateCheckTest, PlainNewsIsUtf8OrTheCoresCodePage) {
    EXPECT_EQ(UpdateCheck::NewsText("zażółć"), QString::fromUtf8("zażółć"));
    // Bytes that are not valid UTF-8 are decoded another way, and must give the same word as the
    // UTF-8 case.
    EXPECT_EQ(UpdateCheck::NewsText("za\xbf\xf3\xb3\xe6"), QString::fromUtf8("zażółć"));
}

}  // namespace
}  // namespace tolvex::ui
