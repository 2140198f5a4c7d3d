/*
 * Drives RequestHandler end to end through a real http::Server on a loopback port and compares
 * whole responses byte for byte. The fixture builds an app folder with one open and one
 * password-protected shared folder, installs the handler's callback on a server that picks its own
 * port and allows one request per connection, and each test sends raw request text through
 * LoopbackClient. Get strips the per-file validators so answers can be compared with the header
 * block Head builds, while RawGet keeps them for the validator, caching and encoding tests. Tests
 * that change server limits deactivate, change, reactivate and then reread the port, since a new
 * binding may get a different port.
 */
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "http/Server.h"
#include "support/LoopbackClient.h"
#include "request/RequestHandler.h"
#include "support/AppFolderFixture.h"
#include "support/Gunzip.h"
#include "support/Unchunked.h"
#include "http/HttpDate.h"
#include "platform/FileSystem.h"

namespace tolvex::request {
namespace {

using testing::AppFolderFixture;
using testing::FakeContext;
using testing::LoopbackClient;
using testing::Record;

// Set as the server's software name in the fixture and expected back in the Server line of every
// header block Head builds.
constexpr const char* kProduct = "Tolvex Mirrowind (Brenwick)";
// Header fragments expected before Server: listings, files of an open folder, and files of a
// protected folder.
constexpr const char* kListingHeaders = "Cache-Control: no-cache\r\nVary: Accept-Encoding\r\n";
constexpr const char* kListingType = "text/html; charset=utf-8";
constexpr const char* kOpenFile = "Cache-Control: public, max-age=60\r\n";
constexpr const char* kPrivateFile = "Cache-Control: private\r\n";

std::string Head(const std::string& status, const std::string& type, std::size_t length, const std::string& before = "",
                 const std::string& after = "") {
    // Builds the exact head in the server's order: status line, the `before` headers, Server,
    // Content-Type, Content-Length, Connection: close, the `after` headers, then the blank line.
    // For example, Head("200 OK", "text/plain", 9, kOpenFile) yields "HTTP/1.1 200
    // OK\r\nCache-Control: public, max-age=60\r\nServer: ..." up to "Content-Length:
    // 9\r\nConnection: close\r\n\r\n". Connection: close is always expected because the fixture
    // allows one request per connection, and any reordering of headers in the server fails every
    // comparison.
    return "HTTP/1.1 " + status + "\r\n" + before + "Server: " + kProduct + "\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n" + after + "\r\n";
}

class HandlerOverLoopbackTest : public ::testing::Test {
protected:
    // context_ is built from app_.App(), which works only because app_ is declared before context_
    // and so is constructed first.
    HandlerOverLoopbackTest() : context_(std::make_shared<FakeContext>(app_.App())) {
        app_.Write("app/httpd/plik.txt", "main file");
        app_.Write("muzyka/rock/a.mp3", "mp3 bytes");
        app_.Write("prywatne/zdjecie.jpg", "jpg bytes");
        std::vector<std::string> lines;
        // Record yields the lines of one folder entry. The second entry adds a user name and
        // password, which makes that folder protected; the lines of both records are joined into
        // one flat list.
        for (const auto& record :
             {Record(app_.Path("muzyka"), "muzyka"), Record(app_.Path("prywatne"), "prywatne", "jan", "tajne")}) {
            lines.insert(lines.end(), record.begin(), record.end());
        }
        // an incomplete last record, as a file cut short leaves it
        lines.insert(lines.end(), {"/", "tmp", "cut"});
        // The three trailing lines must not become a folder: MissingFileIs404 expects /cut/x to be
        // 404.
        context_->Folders.Replace(config::FolderList(std::move(lines)));

        server_.ServerSoftware = kProduct;
        // One request per connection: each exchange reads its answer to the end of the connection.
        server_.Limits.MaxRequestsPerConnection = 1;
        server_.SetDefaultPort(0);
        // The handler shares context_, so later changes to context_->Folders, AcmeTokens or
        // HttpsNow made by a test reach the requests sent after them.
        server_.OnRequest = RequestHandler::MakeRequestCallback(std::make_shared<const RequestHandler>(context_));
        server_.SetActive(true);
        port_ = server_.Bindings[0].Port;
    }
    // Stops listening before the fixture's members are destroyed.
    ~HandlerOverLoopbackTest() override { server_.SetActive(false); }

    // The response without its validators (Last-Modified, ETag, Date), which change with every
    // file written; ValidatorsOfAFile looks at them.
    std::string Get(const std::string& path, const std::string& headers = "", const std::string& method = "GET") const {
        return WithoutValidators(RawGet(path, headers, method));
    }
    std::string RawGet(const std::string& path, const std::string& headers = "",
                       const std::string& method = "GET") const {
        // Every request names Host: x. Each header passed in must end with its own CRLF, and the
        // final CRLF here ends the head; Exchange reads until the server closes the connection.
        return LoopbackClient::Exchange(port_, method + " " + path + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
    }
    static std::string WithoutValidators(std::string response) {
        // Only the head is searched, so a body containing "ETag: " is left alone; with no blank
        // line, headEnd is npos and the whole text counts as head.
        const std::size_t headEnd = response.find("\r\n\r\n");
        for (const char* name : {"\r\nLast-Modified: ", "\r\nETag: ", "\r\nDate: "}) {
            const std::size_t at = response.find(name);
            if (at != std::string::npos && at < headEnd) {
                // Erases from the CRLF before the name up to, but not including, the CRLF that
                // ends the line. For example, "...\r\nDate: X\r\nServer..." becomes
                // "...\r\nServer...". Only the first occurrence of each name is removed.
                response.erase(at, response.find("\r\n", at + 2) - at);
            }
        }
        return response;
    }

    AppFolderFixture app_;
    std::shared_ptr<FakeContext> context_;
    http::Server server_;
    // Refreshed after every reactivation, because the new binding may get a different port.
    int port_ = 0;
};

TEST_F(HandlerOverLoopbackTest, FileWithItsTypeAndLength) {
    // The type follows the extension, and ASCII-only text carries no charset.
    EXPECT_EQ(Get("/plik.txt"), Head("200 OK", "text/plain", 9, kOpenFile) + "main file");
    EXPECT_EQ(Get("/muzyka/rock/a.mp3"), Head("200 OK", "audio/mpeg", 9, kOpenFile) + "mp3 bytes");
}

TEST_F(HandlerOverLoopbackTest, HeadAndPostAreAnsweredLikeGet) {
    EXPECT_EQ(Get("/plik.txt", "", "HEAD"), Head("200 OK", "text/plain", 9, kOpenFile));
    // A POST with a body and no Host line still gets the file: its three body bytes are not
    // treated as a second request.
    EXPECT_EQ(
        WithoutValidators(LoopbackClient::Exchange(port_, "POST /plik.txt HTTP/1.1\r\nContent-Length: 3\r\n\r\na=1")),
        Head("200 OK", "text/plain", 9, kOpenFile) + "main file");
}

TEST_F(HandlerOverLoopbackTest, RefusedThenAdmitted) {
    EXPECT_EQ(
        Get("/prywatne/zdjecie.jpg"),
        Head("401 Unauthorized", "text/html", 8, "", "WWW-Authenticate: Basic realm=\"prywatne\"\r\n") + "401 page");
    // jan:zle, then jan:tajne
    EXPECT_EQ(
        Get("/prywatne/zdjecie.jpg", "Authorization: Basic amFuOnpsZQ==\r\n"),
        Head("401 Unauthorized", "text/html", 8, "", "WWW-Authenticate: Basic realm=\"prywatne\"\r\n") + "401 page");
    // Only the right login is admitted, and its file is marked private rather than public.
    EXPECT_EQ(Get("/prywatne/zdjecie.jpg", "Authorization: Basic amFuOnRham5l\r\n"),
              Head("200 OK", "image/jpeg", 9, kPrivateFile) + "jpg bytes");
    // The log tells the refused login from the admitted one.
    std::istringstream log(AppFolderFixture::Read(app_.Path("app/logs/access.log")));
    std::vector<std::string> ends;
    for (std::string line; std::getline(log, line);) {
        // Keeps each entry from its path onward, so the address and time need not be matched;
        // every line ends in \r, which getline leaves on.
        ends.push_back(line.substr(line.find("|/")));
    }
    // The refused requests end in a 401 field, the second also naming the user it tried; the
    // admitted request names the user and has no status field.
    EXPECT_EQ(ends, (std::vector<std::string>{"|/prywatne/zdjecie.jpg||401\r", "|/prywatne/zdjecie.jpg|jan|401\r",
                                              "|/prywatne/zdjecie.jpg|jan\r"}));
}

TEST_F(HandlerOverLoopbackTest, MissingFileIs404) {
    // The 8-byte body is the 404 page served from the app folder; /cut/x shows the incomplete
    // record is not a folder.
    EXPECT_EQ(Get("/muzyka/nic.txt"), Head("404 Not Found", "text/html", 8) + "404 page");
    EXPECT_EQ(Get("/cut/x"), Head("404 Not Found", "text/html", 8) + "404 page");
    app_.Remove("app/htdocs/404.html");
    // Without that page, the built-in 22-byte text is sent instead.
    EXPECT_EQ(Get("/muzyka/nic.txt"), Head("404 Not Found", "text/html", 22) + "HTTP/1.0 404 Not found");
}

TEST_F(HandlerOverLoopbackTest, FolderWithoutSlashIsRedirected) {
    // A redirect has an empty body.
    EXPECT_EQ(Get("/muzyka"), Head("301 Moved Permanently", "text/html", 0, "Location: /muzyka/\r\n"));
    // The query is dropped from the Location and the slash is added to the path.
    EXPECT_EQ(Get("/muzyka/rock?x=1"), Head("301 Moved Permanently", "text/html", 0, "Location: /muzyka/rock/\r\n"));
    // An escaped dot-dot is refused as missing, not redirected.
    EXPECT_EQ(Get("/%2e%2e/plik.txt"), Head("404 Not Found", "text/html", 8) + "404 page");
}

TEST_F(HandlerOverLoopbackTest, ListingIsSentWhole) {
    const std::string response = Get("/muzyka/");
    const std::size_t end = response.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos);
    const std::string body = response.substr(end + 4);
    // Content-Length must equal the body actually sent, which shows the page was built whole
    // before sending.
    EXPECT_EQ(response.substr(0, end + 4), Head("200 OK", kListingType, body.size(), kListingHeaders));
    EXPECT_EQ(body.rfind("<html><body>\n", 0), 0u);
    EXPECT_NE(body.find("<a href=\"rock/\">rock</a>"), std::string::npos);
    EXPECT_TRUE(body.ends_with("</table></div>\n</body></html>\n"));
    // HEAD: the same header, no body
    EXPECT_EQ(Get("/muzyka/", "", "HEAD"), response.substr(0, end + 4));
}

// The pages held for sending are bounded together: a listing that finds no room within the
// wait is answered 503 (and never half a page), while files go on being served.
TEST_F(HandlerOverLoopbackTest, AListingWithoutRoomInThePageBudgetIs503) {
    // Limits are changed only while the server is inactive, then the new port is read back.
    server_.SetActive(false);
    server_.Limits.PageMemoryBytes = 1000;  // less than any listing's page
    // A short wait keeps the refusal quick.
    server_.Limits.PageWaitMs = 50;
    server_.SetActive(true);
    port_ = server_.Bindings[0].Port;

    const std::string refused = Get("/muzyka/");
    EXPECT_EQ(refused.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0), 0u) << refused;
    // The refusal carries no part of the listing's table.
    EXPECT_EQ(refused.find("<table"), std::string::npos);
    // Files are served outside the page budget.
    EXPECT_EQ(Get("/muzyka/rock/a.mp3").rfind("HTTP/1.1 200 OK\r\n", 0), 0u);

    server_.SetActive(false);
    // 64 << 20 is 67,108,864 bytes, enough room for the listing again.
    server_.Limits.PageMemoryBytes = std::int64_t{64} << 20;
    server_.SetActive(true);
    port_ = server_.Bindings[0].Port;
    EXPECT_EQ(Get("/muzyka/").rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
}

TEST_F(HandlerOverLoopbackTest, ListingsOfEverySizeOneAfterAnother) {
    // pages are built in buffers kept between requests: a short page after a long one must
    // come out whole, with nothing of the long one behind it
    for (int i = 0; i < 300; ++i) {
        // 300 entries make a page far longer than the one for rock/.
        app_.Write("muzyka/duzy/plik-" + std::to_string(i) + ".txt", "x");
    }
    std::vector<std::string> first;
    for (const char* path : {"/muzyka/duzy/", "/muzyka/rock/", "/muzyka/duzy/", "/muzyka/rock/"}) {
        first.push_back(Get(path));
    }
    for (int round = 0; round < 3; ++round) {
        // Repeated alternation must keep giving the same bytes as the first round.
        EXPECT_EQ(Get("/muzyka/duzy/"), first[0]);
        EXPECT_EQ(Get("/muzyka/rock/"), first[1]);
    }
    EXPECT_EQ(first[0], first[2]);
    EXPECT_EQ(first[1], first[3]);
    // More than 250 bytes for each of the 300 rows, i.e. over 75,000 bytes.
    EXPECT_GT(first[0].size(), 300u * 250);  // rows without handlers are shorter still
    const std::string shortBody = first[1].substr(first[1].find("\r\n\r\n") + 4);
    EXPECT_EQ(first[1].substr(0, first[1].find("\r\n\r\n") + 4),
              Head("200 OK", kListingType, shortBody.size(), kListingHeaders));
    EXPECT_TRUE(shortBody.ends_with("</table></div>\n</body></html>\n"));
}

TEST_F(HandlerOverLoopbackTest, EveryListedNameOpens) {
    // every name a user can have: Polish, Cyrillic, CJK, "ñ", an emoji, and UTF-8 whose
    // Windows-1250 reading looks like a Polish letter ("Ä…" is C3 84 E2 80 A6)
    const std::string names[] = {"a b+c%d#e?f'x&y.txt",
                                 "\xC5\x81\xC3\xB3"
                                 "d\xC5\xBA.txt",
                                 "[x];=@$,.txt",
                                 "-",
                                 "caf\xC3\xA9.txt",
                                 "Привет.txt",
                                 "日本.mp3",
                                 "café ñ.txt",
                                 "\xF0\x9F\x90\xA2.txt",
                                 "Ä…x.txt"};
    for (const std::string& name : names)
        app_.Write("muzyka/pliki/" + name, "bytes of " + name);
    // Adds a subfolder, so the listing holds ten files and one folder.
    app_.Write("muzyka/pliki/\xC5\xBC\xC3\xB3\xC5\x82w/w.txt", "w");

    const std::string page = Get("/muzyka/pliki/");
    const std::regex link("<td class='filename'>&nbsp;<a href=\"([^\"]*)\">");
    int opened = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator(); ++it) {
        // The href is requested exactly as the listing wrote it, so its escaping must lead back to
        // the file.
        const std::string href = (*it)[1];
        const std::string response = Get("/muzyka/pliki/" + href);
        EXPECT_EQ(response.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << href;
        EXPECT_EQ(response.find("404 page"), std::string::npos) << href;
        ++opened;
    }
    // Ten file links plus the subfolder's link.
    EXPECT_EQ(opened, 11);
    // what a browser sends for a typed address: the UTF-8 bytes escaped
    EXPECT_EQ(Get("/muzyka/pliki/%C5%BC%C3%B3%C5%82w/w.txt"), Head("200 OK", "text/plain", 1, kOpenFile) + "w");
    // The length is 20: 9 bytes of "bytes of " plus the 11-byte name. The body has bytes beyond
    // ASCII, hence the charset.
    EXPECT_EQ(Get("/muzyka/pliki/%C5%81%C3%B3d%C5%BA.txt"), Head("200 OK", "text/plain; charset=utf-8", 20, kOpenFile) +
                                                                "bytes of \xC5\x81\xC3\xB3"
                                                                "d\xC5\xBA.txt");
    // 25 bytes: 9 plus six two-byte letters plus ".txt".
    EXPECT_EQ(Get("/muzyka/pliki/%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82.txt"),
              Head("200 OK", "text/plain; charset=utf-8", 25, kOpenFile) + "bytes of Привет.txt");
    // an old client's Windows-1250 escapes still reach the UTF-8 name
    EXPECT_EQ(Get("/muzyka/pliki/%A3%F3d%9F.txt"), Head("200 OK", "text/plain; charset=utf-8", 20, kOpenFile) +
                                                       "bytes of \xC5\x81\xC3\xB3"
                                                       "d\xC5\xBA.txt");
}

TEST_F(HandlerOverLoopbackTest, MissingHeaderGives500ForListingsOnly) {
    // Listings need this page; files do not.
    app_.Remove("app/htdocs/header.html");
    // The error names a disk path: the client gets the status alone.
    const std::string page = "<HTML><BODY><B>500 Internal Server Error</B></BODY></HTML>\r\n";
    // Only the generic 500 page is sent, never the error text.
    EXPECT_EQ(Get("/muzyka/"), Head("500 Internal Server Error", "text/html", page.size()) + page);
    EXPECT_EQ(Get("/plik.txt"), Head("200 OK", "text/plain", 9, kOpenFile) + "main file");
}

TEST_F(HandlerOverLoopbackTest, TraversalNeverReturnsAByteFromOutside) {
    for (const char* path :
         {"/htdocs/../conf/httpd.addr.conf", "/htdocs/%2e%2e/conf/httpd.addr.conf",
          "/htdocs/..%5cconf%5chttpd.addr.conf", "/htdocs\\..\\conf\\httpd.addr.conf", "/x/../../conf/httpd.addr.conf",
          "/muzyka/../app/conf/httpd.addr.conf", "/muzyka/..%2f..%2fapp%2fconf%2fhttpd.addr.conf",
          "/muzyka/rock/../../app/logs/access.log"}) {
        // Every variant, whether it uses dot-dots, escaped or backslash separators, or climbs
        // above the root, must get exactly the same answer as a missing file.
        const std::string response = Get(path);
        EXPECT_EQ(response, Head("404 Not Found", "text/html", 8) + "404 page") << path;
    }
}

TEST_F(HandlerOverLoopbackTest, FiftyClientsAtOnceEachGetWholeBodiesAndOneLogLine) {
    constexpr int kClients = 50;
    // All from one address: the cap per address is tested with the engine.
    server_.SetActive(false);
    // One more than the client count, so the 51st request made after the threads finish is also
    // admitted.
    server_.MaxConnectionsPerAddress = kClients + 1;
    server_.SetActive(true);
    port_ = server_.Bindings[0].Port;
    std::vector<std::string> responses(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back(
            [this, i, &responses] { responses[i] = Get(i % 2 == 0 ? "/muzyka/rock/a.mp3" : "/muzyka/"); });
    }
    for (std::thread& client : clients)
        client.join();
    // Fetched alone after all threads join; every concurrent listing must equal it byte for byte.
    const std::string listing = Get("/muzyka/");  // the 51st request
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(responses[i], i % 2 == 0 ? Head("200 OK", "audio/mpeg", 9, kOpenFile) + "mp3 bytes" : listing) << i;
    }
    std::istringstream log(AppFolderFixture::Read(app_.Path("app/logs/access.log")));
    // One line per request: address, date and minute, path, an empty user field, no status field,
    // and the trailing \r.
    const std::regex line(R"(127\.0\.0\.1\|\d\d-\d\d-\d{4} \d\d:\d\d\|/muzyka/(rock/a\.mp3)?\|\r)");
    int lines = 0;
    for (std::string text; std::getline(log, text); ++lines) {
        EXPECT_TRUE(std::regex_match(text, line)) << text;
    }
    EXPECT_EQ(lines, kClients + 1);
}

// The value of a header of a response ("" when it has none), and its body.
std::string HeaderOf(const std::string& response, const std::string& name) {
    const std::size_t headEnd = response.find("\r\n\r\n");
    const std::size_t at = response.find("\r\n" + name + ": ");
    // A name found only in the body does not count.
    if (at == std::string::npos || at > headEnd) return "";
    // Skips the CRLF (2), the name and ": " (2); for "\r\nETag: " that is at + 8.
    const std::size_t value = at + name.size() + 4;
    return response.substr(value, response.find("\r\n", value) - value);
}
std::string BodyOf(const std::string& response) { return response.substr(response.find("\r\n\r\n") + 4); }
// Offset 9 skips "HTTP/1.1 ", leaving for example "200 OK".
std::string StatusOf(const std::string& response) { return response.substr(9, response.find("\r\n") - 9); }

TEST_F(HandlerOverLoopbackTest, FilesCarryValidatorsAndStatusPagesNone) {
    const std::string response = RawGet("/plik.txt");
    const auto modified = platform::StatPath(app_.Path("app/httpd/plik.txt"))->ModifiedTime;
    // Last-Modified is the file's modification time in HTTP date form.
    EXPECT_EQ(HeaderOf(response, "Last-Modified"), http::FormatHttpDate(modified));
    // The middle field of the ETag is the file length, 9.
    EXPECT_TRUE(std::regex_match(HeaderOf(response, "ETag"), std::regex("\"[0-9a-f]+-9-[0-9a-f]+\"")));
    EXPECT_TRUE(http::ParseHttpDate(HeaderOf(response, "Date")).has_value());
    // The 404, the 401 and the listing carry neither validator.
    for (const std::string& status : {RawGet("/muzyka/nic.txt"), RawGet("/prywatne/zdjecie.jpg"), RawGet("/muzyka/")}) {
        for (const char* name : {"Last-Modified", "ETag"}) {
            EXPECT_EQ(HeaderOf(status, name), "") << StatusOf(status) << " " << name;
        }
    }
}

TEST_F(HandlerOverLoopbackTest, ConditionalRequestsAndIfRange) {
    const std::string whole = RawGet("/plik.txt");
    const std::string etag = HeaderOf(whole, "ETag");
    const std::string modified = HeaderOf(whole, "Last-Modified");
    // A date just before Last-Modified, so it must not count as a match.
    const std::string earlier = http::FormatHttpDate(*http::ParseHttpDate(modified) - 1);
    struct Case {
        std::string Headers;
        std::string Status;
        std::string Body;
    };
    // If-None-Match matches any listed tag, a weak W/ form, or *; If-Modified-Since matches only
    // when valid and not earlier than Last-Modified; If-Range needs an exact tag or date,
    // otherwise the whole file is sent with 200; a range end past the file is cut to the file's
    // end.
    const Case cases[] = {
        {"If-None-Match: " + etag, "304 Not Modified", ""},
        {"If-None-Match: \"other\", " + etag, "304 Not Modified", ""},
        {"If-None-Match: W/" + etag, "304 Not Modified", ""},
        {"If-None-Match: *", "304 Not Modified", ""},
        {"If-None-Match: \"other\"", "200 OK", "main file"},
        {"If-Modified-Since: " + modified, "304 Not Modified", ""},
        {"If-Modified-Since: " + earlier, "200 OK", "main file"},
        {"If-Modified-Since: nonsense", "200 OK", "main file"},
        // If-None-Match decides when both are there
        {"If-None-Match: \"other\"\r\nIf-Modified-Since: " + modified, "200 OK", "main file"},
        {"Range: bytes=0-3\r\nIf-Range: " + etag, "206 Partial Content", "main"},
        {"Range: bytes=0-3\r\nIf-Range: " + modified, "206 Partial Content", "main"},
        {"Range: bytes=0-3\r\nIf-Range: \"nope\"", "200 OK", "main file"},
        {"Range: bytes=0-3\r\nIf-Range: " + earlier, "200 OK", "main file"},
        {"Range: bytes=0-999999999999999999999", "206 Partial Content", "main file"},
    };
    for (const Case& c : cases) {
        const std::string response = RawGet("/plik.txt", c.Headers + "\r\n");
        EXPECT_EQ(StatusOf(response), c.Status) << c.Headers;
        EXPECT_EQ(BodyOf(response), c.Body) << c.Headers;
        if (c.Status.starts_with("304")) {
            // A 304 carries no Content-Length but repeats the ETag, and HEAD gives the very same
            // bytes.
            EXPECT_EQ(HeaderOf(response, "Content-Length"), "") << c.Headers;
            EXPECT_EQ(HeaderOf(response, "ETag"), etag) << c.Headers;
            EXPECT_EQ(RawGet("/plik.txt", c.Headers + "\r\n", "HEAD"), response) << c.Headers;
        }
    }
}

TEST_F(HandlerOverLoopbackTest, GzipOnlyWhenAskedNeverWithRangeAndHeadAlike) {
    const std::string text = std::string(3000, 'a') + "koniec";
    app_.Write("muzyka/duzy.txt", text);
    app_.Write("muzyka/obraz.png", std::string(3000, 'p'));
    // 1023 bytes, which gets no compression and no Vary, as does the PNG.
    app_.Write("muzyka/maly.txt", std::string(1023, 'm'));
    struct Case {
        const char* Path;
        const char* Headers;
        const char* Encoding;  // Content-Encoding
        const char* Vary;
    };
    // gzip is sent when it is accepted (* counts, q=0 does not), never for a Range request, and
    // Vary appears wherever compression could have applied.
    const Case cases[] = {
        {"/muzyka/duzy.txt", "Accept-Encoding: gzip, deflate\r\n", "gzip", "Accept-Encoding"},
        {"/muzyka/duzy.txt", "Accept-Encoding: *\r\n", "gzip", "Accept-Encoding"},
        {"/muzyka/duzy.txt", "", "", "Accept-Encoding"},
        {"/muzyka/duzy.txt", "Accept-Encoding: gzip;q=0\r\n", "", "Accept-Encoding"},
        {"/muzyka/duzy.txt", "Accept-Encoding: gzip\r\nRange: bytes=0-9\r\n", "", "Accept-Encoding"},
        {"/muzyka/maly.txt", "Accept-Encoding: gzip\r\n", "", ""},
        {"/muzyka/obraz.png", "Accept-Encoding: gzip\r\n", "", ""},
        {"/muzyka/", "Accept-Encoding: gzip\r\n", "gzip", "Accept-Encoding"},
        {"/muzyka/", "", "", "Accept-Encoding"},
    };
    // The uncompressed listing, used to check the gunzipped one.
    const std::string listing = BodyOf(RawGet("/muzyka/"));
    for (const Case& c : cases) {
        const std::string response = RawGet(c.Path, c.Headers);
        EXPECT_EQ(HeaderOf(response, "Content-Encoding"), c.Encoding) << c.Path << " " << c.Headers;
        EXPECT_EQ(HeaderOf(response, "Vary"), c.Vary) << c.Path << " " << c.Headers;
        std::string body = BodyOf(response);
        // The head is whatever comes before the body.
        const std::string head = response.substr(0, response.size() - body.size());
        // a file is compressed as it is sent, so its length is known only at its end
        const bool streamed = std::string(c.Encoding) == "gzip" && std::string(c.Path) != "/muzyka/";
        if (streamed) {
            EXPECT_EQ(HeaderOf(response, "Transfer-Encoding"), "chunked") << c.Path << " " << c.Headers;
            EXPECT_EQ(HeaderOf(response, "Content-Length"), "") << c.Path << " " << c.Headers;
            // Chunked framing is removed before unzipping.
            body = testing::Unchunked(body);
        } else {
            // A listing is compressed whole, so it keeps an exact Content-Length.
            EXPECT_EQ(HeaderOf(response, "Content-Length"), std::to_string(body.size())) << c.Path << " " << c.Headers;
        }
        // HEAD must promise the same headers, chunked or not, as GET.
        EXPECT_EQ(WithoutValidators(RawGet(c.Path, c.Headers, "HEAD")), WithoutValidators(head)) << c.Path;
        if (std::string(c.Encoding) == "gzip") {
            const std::string plain = std::string(c.Path) == "/muzyka/" ? listing : text;
            EXPECT_EQ(testing::Gunzip(body), plain) << c.Path;
            // The repeated content must shrink to under half.
            EXPECT_LT(body.size(), plain.size() / 2) << c.Path;
        }
    }
}

TEST_F(HandlerOverLoopbackTest, OwnPagesAreCachedADayListingsAlwaysAskedProtectedOnesPrivate) {
    app_.Write("app/htdocs/icons/txt.gif", "GIF89a");
    // The server's own files are cached for a day (86,400 seconds).
    EXPECT_EQ(HeaderOf(RawGet("/htdocs/icons/txt.gif"), "Cache-Control"), "max-age=86400");
    EXPECT_EQ(HeaderOf(RawGet("/muzyka/"), "Cache-Control"), "no-cache");
    EXPECT_EQ(HeaderOf(RawGet("/plik.txt"), "Cache-Control"), "public, max-age=60");
    // A protected folder's listing is both private and no-cache.
    EXPECT_EQ(HeaderOf(RawGet("/prywatne/", "Authorization: Basic amFuOnRham5l\r\n"), "Cache-Control"),
              "private, no-cache");
    // A missing own file gets no Cache-Control.
    EXPECT_EQ(HeaderOf(RawGet("/htdocs/nic.gif"), "Cache-Control"), "");
}

TEST_F(HandlerOverLoopbackTest, PlainTextSaysUtf8OnlyWhenItsStartIsUtf8BeyondAscii) {
    struct Case {
        std::string Content;
        const char* Type;
    };
    // 5000 bytes pushes the one non-ASCII letter past the first 4 KiB.
    const std::string ascii(5000, 'a');
    const Case cases[] = {
        {"Zażółć gęślą jaźń", "text/plain; charset=utf-8"},
        {"plain ASCII", "text/plain"},
        {"\xA3\xF3"
         "d\x9F",
         "text/plain"},               // Windows-1250
        {ascii + "ż", "text/plain"},  // nothing beyond ASCII in the first 4 KiB
        {std::string(4095, 'a') + "ż" + "reszta", "text/plain; charset=utf-8"},  // cut by the 4 KiB
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "muzyka/t" + std::to_string(i) + ".txt";
        app_.Write(name, cases[i].Content);
        EXPECT_EQ(HeaderOf(RawGet("/" + name), "Content-Type"), cases[i].Type) << i;
    }
    app_.Write("muzyka/strona.html", "Zażółć");
    // HTML gets no charset, whatever its bytes.
    EXPECT_EQ(HeaderOf(RawGet("/muzyka/strona.html"), "Content-Type"), "text/html");
}

// The CA asks for a token before any folder rule: a protected shared folder named .well-known
// neither asks it for a login nor hides the answer; every other path there stays the folder's.
TEST_F(HandlerOverLoopbackTest, AcmeChallengeIsAnsweredBeforeEveryFolderRule) {
    app_.Write("znane/acme-challenge/wlasny.txt", "own");
    // The only folder is now a protected one mounted as .well-known.
    context_->Folders.Replace(config::FolderList(Record(app_.Path("znane"), ".well-known", "jan", "tajne")));
    const std::string keyAuthorization = "tok-EN_1.thumbprint";
    context_->AcmeTokens.Put("tok-EN_1", keyAuthorization);
    const std::string refusal =
        Head("401 Unauthorized", "text/html", 8, "", "WWW-Authenticate: Basic realm=\".well-known\"\r\n") + "401 page";

    // The stored token is answered without a login and with no Cache-Control.
    EXPECT_EQ(Get("/.well-known/acme-challenge/tok-EN_1"),
              Head("200 OK", "text/plain", keyAuthorization.size()) + keyAuthorization);
    EXPECT_EQ(Get("/.well-known/acme-challenge/tok-EN_1", "", "HEAD"),
              Head("200 OK", "text/plain", keyAuthorization.size()));
    // A real file under the same path still asks for the login.
    EXPECT_EQ(Get("/.well-known/acme-challenge/wlasny.txt"), refusal);
    EXPECT_EQ(Get("/.well-known/acme-challenge/wlasny.txt", "Authorization: Basic amFuOnRham5l\r\n"),
              Head("200 OK", "text/plain", 3, kPrivateFile) + "own");
    // Only an exact token matches: a longer name, or the same name with an escaped hyphen, falls
    // to the folder's rule.
    EXPECT_EQ(Get("/.well-known/acme-challenge/tok-EN_1x"), refusal);
    EXPECT_EQ(Get("/.well-known/acme-challenge/tok%2DEN_1"), refusal);

    context_->AcmeTokens.Remove("tok-EN_1");
    // Once the token is removed, the folder's login applies again.
    EXPECT_EQ(Get("/.well-known/acme-challenge/tok-EN_1"), refusal);
}

// An HTTP/1.0 client that names no host still finds the protected folder over HTTPS: it is
// sent to the address its connection came to.
TEST_F(HandlerOverLoopbackTest, RequestWithoutHostIsSentToTheAddressItCameTo) {
    // Only the first field, 8443, shows in the expected Location; the other fields are left as
    // given.
    context_->HttpsNow = HttpsRule{8443, true, true, false};
    const std::string response = LoopbackClient::Exchange(port_, "GET /prywatne/ HTTP/1.0\r\n\r\n");
    EXPECT_EQ(response.rfind("HTTP/1.1 301 Moved Permanently\r\n", 0), 0u) << response;
    // With no Host, the Location uses the address the connection came to and port 8443.
    EXPECT_EQ(HeaderOf(response, "Location"), "https://127.0.0.1:8443/prywatne/");
    // a Host still names the address
    EXPECT_EQ(HeaderOf(RawGet("/prywatne/"), "Location"), "https://x:8443/prywatne/");
}

}  // namespace
}  // namespace tolvex::request
