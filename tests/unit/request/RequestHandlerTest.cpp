/*
 * Drives RequestHandler end to end in a temporary application folder. The folder holds the main
 * folder app/httpd, the htdocs pages, an open shared folder muzyka, a shared folder prywatne
 * guarded by jan/tajne, and secret.txt outside every root. Run builds a Request, lets a handler
 * fill a Response, and reduces it to an Outcome. The Outcome holds the real path of any descriptor
 * held for sending, the body, 401 whenever a realm is set, and the zip entries and ETag when a
 * body source exists. Tests cover types, error and login pages, index documents, redirects,
 * staying inside roots, HTTPS, logging and archives.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "http/MimeTable.h"
#include "http/Request.h"
#include "http/Response.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "request/RequestHandler.h"
#include "request/ZipSource.h"
#include "support/AppFolderFixture.h"
#include "support/ZipReading.h"

namespace tolvex::request {
namespace {

using testing::AppFolderFixture;
using testing::FakeContext;
using testing::Record;

// What a request turned into; the file is the one the response holds for the engine to send.
struct Outcome {
    // The response's status, except that a set realm always reads as 401 here.
    int Status = 0;
    std::string BodyType;
    std::string SentFile;  // where the sent descriptor really is, empty when no file was sent
    std::string BodyText;
    std::string Realm;
    std::string Location;
    std::string Disposition;
    std::vector<std::string> ArchiveEntries;  // the archive's entry names, in order
    std::string ETag;
};

// The whole body of a source, read as the engine reads it.
std::string WholeSource(http::BodySource& source) {
    // The buffer is sized to Size() and filled by one ReadAt from offset 0; a short read fails the
    // expectation.
    std::string bytes(source.Size(), '\0');
    EXPECT_EQ(source.ReadAt(0, bytes.data(), bytes.size()), bytes.size());
    return bytes;
}

// Where the system says an open descriptor is, every symbolic link resolved.
std::string NativePathOf(const platform::UniqueFd& fd) {
    // The /proc/self/fd link names the file the kernel actually opened. The check is therefore
    // made on where the file is, not on the path that was asked for.
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd.Get())).string();
}

class RequestHandlerTest : public ::testing::Test {
protected:
    // app_ is declared before context_, so the fixture folder exists when App() is passed to
    // FakeContext.
    RequestHandlerTest() : context_(std::make_shared<FakeContext>(app_.App())) {
        app_.Write("app/httpd/plik.txt", "main file");
        app_.Write("app/httpd/sub/x.txt", "x");
        app_.Write("muzyka/rock/a.mp3", "mp3");
        app_.Write("prywatne/zdjecie.jpg", "jpg");
        app_.Write("secret.txt", "outside every root");
        // Each Record splits a native path at its first '/' into the two leading strings a folder
        // record holds. It then adds link name, login and password.
        SetFolders({Record(app_.Path("muzyka"), "muzyka"), Record(app_.Path("prywatne"), "prywatne", "jan", "tajne")});
    }

    // FolderList takes one flat list of strings, five per record. Replace swaps the list the
    // context hands out as its snapshot.
    void SetFolders(const std::vector<std::vector<std::string>>& records) {
        std::vector<std::string> lines;
        for (const auto& record : records)
            lines.insert(lines.end(), record.begin(), record.end());
        context_->Folders.Replace(config::FolderList(std::move(lines)));
    }

    // Fills only path, query and credentials; everything else comes from the other overload.
    Outcome Run(const std::string& requestPath, const std::string& login = "", const std::string& password = "",
                const std::string& query = "") {
        http::Request request;
        request.ParamText = query;
        request.RequestPath = requestPath;
        request.LoginName = login;
        request.LoginPassword = password;
        return Run(std::move(request));
    }

    Outcome Run(http::Request request) {
        request.PeerAddress = "127.0.0.1";
        request.Command = request.Command.empty() ? "GET" : request.Command;
        http::Response response(nullptr);
        response.MimeTable = mimeTable_;
        Outcome outcome;
        RequestHandler handler(context_, archiveBudget_);
        handler.Handle(request, response);
        // A held descriptor must be a regular file; its resolved path is what tests compare with
        // Native.
        if (response.File().IsValid()) {
            struct stat status {};
            EXPECT_TRUE(::fstat(response.File().Get(), &status) == 0 && S_ISREG(status.st_mode));
            outcome.SentFile = NativePathOf(response.File());
        }
        // A refusal is recognised by its realm, so Status is 401 whenever Realm is set, whatever
        // StatusCode holds.
        outcome.Status = response.Realm.empty() ? response.StatusCode : 401;
        outcome.BodyType = response.BodyType;
        outcome.BodyText = response.Body();
        outcome.Realm = response.Realm;
        outcome.Location = response.Headers.HeaderValue("Location");
        outcome.Disposition = response.Headers.HeaderValue("Content-Disposition");
        // Any body source is read whole, parsed as a zip for its entry names, and cast to
        // ZipSource for the validator of its layout.
        if (http::BodySource* source = response.Source()) {
            for (const testing::ZipEntryRead& entry : testing::ReadZip(WholeSource(*source))) {
                outcome.ArchiveEntries.push_back(entry.Name);
            }
            outcome.ETag = static_cast<const ZipSource*>(source)->Layout().ETag();
        }
        return outcome;
    }

    // weakly_canonical resolves links in the existing part of the path, so it matches what
    // NativePathOf reports even when the temp folder sits behind a link.
    std::string Native(const std::string& relative) const {
        return std::filesystem::weakly_canonical(app_.Path(relative)).string();
    }

    AppFolderFixture app_;
    std::shared_ptr<FakeContext> context_;
    std::shared_ptr<http::MimeTable> mimeTable_ = std::make_shared<http::MimeTable>();
    // Starts at kArchiveBudgetBytes; the budget test lowers it before building its own handler.
    std::int64_t archiveBudget_ = kArchiveBudgetBytes;
};

// The main folder answers at the top level, shared folders under their link names, and htdocs
// under /htdocs. The type follows the extension.
TEST_F(RequestHandlerTest, FilesOfEachRootGoOutWithTheirType) {
    Outcome o = Run("/plik.txt");
    EXPECT_EQ(o.Status, 200);
    EXPECT_EQ(o.SentFile, Native("app/httpd/plik.txt"));
    EXPECT_EQ(o.BodyType, "text/plain");
    o = Run("/muzyka/rock/a.mp3");
    EXPECT_EQ(o.SentFile, Native("muzyka/rock/a.mp3"));
    EXPECT_EQ(o.BodyType, "audio/mpeg");
    o = Run("/htdocs/404.html");
    EXPECT_EQ(o.Status, 200);
    EXPECT_EQ(o.SentFile, Native("app/htdocs/404.html"));
}

TEST_F(RequestHandlerTest, UnknownExtensionIsOctetStream) {
    app_.Write("app/httpd/dane.qqqzz", "?");
    EXPECT_EQ(Run("/dane.qqqzz").BodyType, "application/octet-stream");
}

// A missing file gets 404 with 404.html sent as text/html. Once that page is gone, a fixed text in
// the body still carries 404.
TEST_F(RequestHandlerTest, MissingFileIsNotFoundWithThePageOrTheText) {
    Outcome o = Run("/muzyka/nic.txt");
    EXPECT_EQ(o.Status, 404);
    EXPECT_EQ(o.SentFile, Native("app/htdocs/404.html"));
    EXPECT_EQ(o.BodyType, "text/html");
    app_.Remove("app/htdocs/404.html");
    o = Run("/muzyka/nic.txt");
    EXPECT_EQ(o.Status, 404);
    EXPECT_EQ(o.SentFile, "");
    EXPECT_EQ(o.BodyText, "HTTP/1.0 404 Not found");
    EXPECT_EQ(o.BodyType, "text/html");
}

// Empty credentials, a wrong password, the login in another case and another login are all
// refused. Each gets the 401 page as text/html with realm "prywatne", so the login comparison is
// case-sensitive.
TEST_F(RequestHandlerTest, RefusalGetsTheLoginPageWith401) {
    for (const auto& [login, password] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"jan", "zle"}, {"Jan", "tajne"}, {"adam", "tajne"}}) {
        const Outcome o = Run("/prywatne/zdjecie.jpg", login, password);
        EXPECT_EQ(o.Status, 401) << login;
        EXPECT_EQ(o.Realm, "prywatne");
        EXPECT_EQ(o.SentFile, Native("app/htdocs/401.html"));
        EXPECT_EQ(o.BodyType, "text/html");  // not an image type
    }
    const Outcome o = Run("/prywatne/zdjecie.jpg", "jan", "tajne");
    EXPECT_EQ(o.Status, 200);
    EXPECT_EQ(o.SentFile, Native("prywatne/zdjecie.jpg"));
    EXPECT_EQ(o.BodyType, "image/jpeg");
}

// Without 401.html the 404 page is sent, and without both the fixed text. Status 401 is kept each
// time.
TEST_F(RequestHandlerTest, RefusalFallsBackTo404PageThenTextKeeping401) {
    app_.Remove("app/htdocs/401.html");
    Outcome o = Run("/prywatne/");
    EXPECT_EQ(o.Status, 401);
    EXPECT_EQ(o.SentFile, Native("app/htdocs/404.html"));
    app_.Remove("app/htdocs/404.html");
    o = Run("/prywatne/nic");
    EXPECT_EQ(o.Status, 401);
    EXPECT_EQ(o.BodyText, "HTTP/1.0 404 Not found");
}

// The login check comes before the index document, the listing and the trailing-slash redirect, so
// a refused request learns none of them.
TEST_F(RequestHandlerTest, RefusedRequestSeesNeitherIndexNorListingNorRedirect) {
    app_.Write("prywatne/index.html", "index");
    app_.MakeFolder("prywatne/album");
    EXPECT_EQ(Run("/prywatne/").SentFile, Native("app/htdocs/401.html"));
    EXPECT_EQ(Run("/prywatne/album").Status, 401);
    EXPECT_EQ(Run("/prywatne").Status, 401);
    EXPECT_EQ(Run("/prywatne/", "jan", "tajne").SentFile, Native("prywatne/index.html"));
}

// A record with an empty link name guards the top level itself. The challenge then carries an
// empty realm.
TEST_F(RequestHandlerTest, EmptyLinkNameProtectsTheTopLevelWithAChallenge) {
    SetFolders({Record(app_.Path("muzyka"), "", "jan", "tajne")});
    http::Request request;
    request.RequestPath = "/";
    http::Response response(nullptr);
    response.MimeTable = mimeTable_;
    RequestHandler(context_).Handle(request, response);
    EXPECT_EQ(response.StatusCode, 401);
    EXPECT_EQ(response.Headers.HeaderValue("WWW-Authenticate"), "Basic realm=\"\"");
}

// index.html wins over index.htm, which wins over index.txt, and the type follows the file chosen.
TEST_F(RequestHandlerTest, IndexDocumentsInTheirOrder) {
    app_.Write("muzyka/rock/index.txt", "t");
    app_.Write("muzyka/rock/index.htm", "h");
    Outcome o = Run("/muzyka/rock/");
    EXPECT_EQ(o.SentFile, Native("muzyka/rock/index.htm"));
    EXPECT_EQ(o.BodyType, "text/html");
    app_.Write("muzyka/rock/index.html", "H");
    EXPECT_EQ(Run("/muzyka/rock/").SentFile, Native("muzyka/rock/index.html"));
    app_.Remove("muzyka/rock/index.html");
    app_.Remove("muzyka/rock/index.htm");
    o = Run("/muzyka/rock/");
    EXPECT_EQ(o.SentFile, Native("muzyka/rock/index.txt"));
    EXPECT_EQ(o.BodyType, "text/plain");
}

// An index document in app/httpd is sent for "/" in place of the top-level listing.
TEST_F(RequestHandlerTest, IndexDocumentOfTheMainFolderReplacesTheTopLevelListing) {
    app_.Write("app/httpd/index.xml", "<x/>");
    EXPECT_EQ(Run("/").SentFile, Native("app/httpd/index.xml"));
}

// A folder named without its slash gets 301 to the same path plus '/', written encoded. A space
// becomes %20 whether it came escaped or raw, and '+' stays.
TEST_F(RequestHandlerTest, FolderNamedWithoutSlashIsRedirected) {
    struct Case {
        const char* Path;
        const char* Location;
    };
    app_.MakeFolder("muzyka/z spacja");
    app_.MakeFolder("muzyka/C++");
    for (const Case& c : {Case{"/muzyka", "/muzyka/"}, Case{"/muzyka/rock", "/muzyka/rock/"}, Case{"/sub", "/sub/"},
                          Case{"/htdocs", "/htdocs/"}, Case{"/muzyka/z%20spacja", "/muzyka/z%20spacja/"},
                          Case{"/muzyka/z spacja", "/muzyka/z%20spacja/"}, Case{"/muzyka/C++", "/muzyka/C++/"},
                          // "//sub/" would send the browser to the host "sub"
                          Case{"//sub", "/%2Fsub/"}, Case{"/%2Fsub", "/%2Fsub/"}}) {
        const Outcome o = Run(c.Path);
        EXPECT_EQ(o.Status, 301) << c.Path;
        EXPECT_EQ(o.Location, c.Location) << c.Path;
        EXPECT_EQ(o.SentFile, "") << c.Path;
    }
}

// When a shared folder holds a file named like its own link, "/muzyka" serves that file instead of
// redirecting, since a lone segment is also the last one.
TEST_F(RequestHandlerTest, SharedFolderNameWithoutSlashIsAFileWhenOneIsThere) {
    app_.Write("muzyka/muzyka", "a file");
    const Outcome o = Run("/muzyka");
    EXPECT_EQ(o.Status, 200);
    EXPECT_EQ(o.SentFile, Native("muzyka/muzyka"));
}

// Each of these is answered 404 and never given a Location.
TEST_F(RequestHandlerTest, ParentRuleNeverRedirects) {
    // the ".." rule turns these to the main folder's top level, which is a folder
    for (const char* path : {"/%2e%2e/plik.txt", "/%2e%2e", "/docs..old"}) {
        const Outcome o = Run(path);
        EXPECT_EQ(o.Status, 404) << path;
        EXPECT_EQ(o.Location, "") << path;
    }
}

// Missing folders get 404, but "/" still lists the shared folders after app/httpd is removed. So
// does "/%2e%2e/", which the ".." rule turns into the top level.
TEST_F(RequestHandlerTest, MissingFolderIsNotFoundExceptTheTopLevel) {
    EXPECT_EQ(Run("/nie-ma/").Status, 404);
    EXPECT_EQ(Run("/muzyka/nie-ma/").Status, 404);
    app_.Remove("app/httpd");
    const Outcome o = Run("/");
    EXPECT_EQ(o.Status, 200);
    EXPECT_NE(o.BodyText.find("muzyka/"), std::string::npos);
    EXPECT_EQ(Run("/%2e%2e/").Status, 200);
}

struct TraversalCase {
    const char* Path;
};

// Literal, escaped and backslash dot segments, through the main folder, htdocs or a shared folder,
// all end in 404. Each sends nothing or the 404 page and never the conf file's text.
TEST_F(RequestHandlerTest, NoPathLeavesItsRoot) {
    app_.MakeFolder("muzyka/rock/deep");
    const char* attempts[] = {
        "/htdocs/../conf/httpd.addr.conf",
        "/htdocs/%2e%2e/conf/httpd.addr.conf",
        "/htdocs/..%5cconf%5chttpd.addr.conf",
        "/htdocs/icons/../../logs/access.log",
        "/x/../../conf/httpd.addr.conf",
        "/x/../../../secret.txt",
        "/muzyka/../secret.txt",
        "/muzyka/rock/../../secret.txt",
        "/muzyka/%2e%2e/secret.txt",
        "/muzyka/..%2fsecret.txt",
        "/muzyka/..%5csecret.txt",
        "/muzyka/rock%5c..%5c..%5csecret.txt",
        "/muzyka/rock/deep/..%5c..%5c..%5c..%5capp%5cconf%5chttpd.addr.conf",
        "/muzyka/./../secret.txt",
        "/muzyka/../",
        "/muzyka/rock/../../",
        "/muzyka/..",
        "*",
    };
    for (const char* path : attempts) {
        const Outcome o = Run(path);
        EXPECT_EQ(o.Status, 404) << path;
        EXPECT_TRUE(o.SentFile.empty() || o.SentFile == Native("app/htdocs/404.html"))
            << path << " sent " << o.SentFile;
        EXPECT_EQ(o.BodyText.find("SECRET"), std::string::npos) << path;
    }
}

// Dot segments that stay inside their root resolve as usual.
TEST_F(RequestHandlerTest, DotSegmentsInsideTheRootStillWork) {
    EXPECT_EQ(Run("/muzyka/rock/../rock/a.mp3").SentFile, Native("muzyka/rock/a.mp3"));
    EXPECT_EQ(Run("/htdocs/icons/../404.html").SentFile, Native("app/htdocs/404.html"));
    EXPECT_EQ(Run("/sub/./x.txt").SentFile, Native("app/httpd/sub/x.txt"));
}

// A link inside a root is followed even when its target lies elsewhere.
TEST_F(RequestHandlerTest, SymbolicLinksAreFollowedButADotDotBehindOneStaysInside) {
    app_.Write("elsewhere/inside/t.txt", "t");
    app_.Write("elsewhere/poza.txt", "p");
    std::filesystem::create_directory_symlink(app_.Path("elsewhere/inside"), app_.Path("muzyka/link"));
    EXPECT_EQ(Run("/muzyka/link/t.txt").SentFile, Native("elsewhere/inside/t.txt"));
    // the system would take link/.. to elsewhere/; the handler takes it to muzyka/
    EXPECT_EQ(Run("/muzyka/link/../poza.txt").Status, 404);
}

// A link from the main folder into conf or logs is refused, and so is a shared folder whose root
// holds app/. secret.txt in that same root is still served.
TEST_F(RequestHandlerTest, ConfAndLogsAreNeverServedWhateverLeadsThere) {
    std::filesystem::create_directory_symlink(app_.Path("app/conf"), app_.Path("app/httpd/c"));
    std::filesystem::create_symlink(app_.Path("app/logs/access.log"), app_.Path("app/httpd/log.txt"));
    SetFolders({Record(app_.Root(), "wszystko")});
    const char* attempts[] = {"/c/httpd.addr.conf",
                              "/c/",
                              "/c",
                              "/log.txt",
                              "/wszystko/app/conf/httpd.addr.conf",
                              "/wszystko/app/logs/",
                              "/wszystko/app/logs",
                              "/wszystko/app/httpd/c/httpd.addr.conf"};
    for (const char* path : attempts) {
        const Outcome o = Run(path);
        EXPECT_EQ(o.Status, 404) << path;
        EXPECT_TRUE(o.SentFile.empty() || o.SentFile == Native("app/htdocs/404.html"))
            << path << " sent " << o.SentFile;
    }
    EXPECT_EQ(Run("/wszystko/secret.txt").SentFile, Native("secret.txt"));
}

TEST_F(RequestHandlerTest, AnIndexDocumentThatCannotBeServedGivesWayToTheListing) {
    // leading into conf, or a FIFO that would never end: neither is an index document
    std::filesystem::create_symlink(app_.Path("app/conf/httpd.addr.conf"), app_.Path("muzyka/rock/index.html"));
    // mkfifo must succeed, or the case below tests nothing.
    ASSERT_EQ(::mkfifo(app_.Path("muzyka/rock/index.htm").c_str(), 0644), 0);
    Outcome o = Run("/muzyka/rock/");
    EXPECT_EQ(o.Status, 200);
    EXPECT_EQ(o.SentFile, "");
    EXPECT_NE(o.BodyText.find("a.mp3"), std::string::npos);
    EXPECT_EQ(o.BodyText.find("SECRET"), std::string::npos);
    app_.Write("muzyka/rock/index.txt", "index");
    // Once both unusable names are passed over, a real index.txt is still found.
    EXPECT_EQ(Run("/muzyka/rock/").SentFile, Native("muzyka/rock/index.txt"));
    // named directly, both are not found
    EXPECT_EQ(Run("/muzyka/rock/index.html").Status, 404);
    EXPECT_EQ(Run("/muzyka/rock/index.htm").Status, 404);
}

// The listing is built in the body, starting with header.html's content, with each folder linked
// with a trailing slash.
TEST_F(RequestHandlerTest, ListingIsHtmlInTheBody) {
    const Outcome o = Run("/muzyka/");
    EXPECT_EQ(o.Status, 200);
    EXPECT_EQ(o.BodyType, "text/html");
    EXPECT_EQ(o.SentFile, "");
    EXPECT_EQ(o.BodyText.rfind("<html><body>\n", 0), 0u);
    EXPECT_NE(o.BodyText.find("<a href=\"rock/\">rock</a>"), std::string::npos);
}

// A listing needs header.html. Without it, Handle throws FileError naming the path, while file
// requests, which do not read it, are still served.
TEST_F(RequestHandlerTest, MissingHeaderFailsListingsWhileFilesAreServed) {
    app_.Remove("app/htdocs/header.html");
    try {
        Run("/muzyka/");
        ADD_FAILURE() << "no failure";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + app_.App() + "/htdocs/header.html");
    }
    EXPECT_EQ(Run("/muzyka/rock/a.mp3").SentFile, Native("muzyka/rock/a.mp3"));
}

// The eight strings are one full record and three of a second. The cut link name finds nothing,
// while the top level and the full record keep working.
TEST_F(RequestHandlerTest, IncompleteLastRecordNeverBreaksARequest) {
    context_->Folders.Replace(config::FolderList(
        {app_.Path("muzyka").substr(0, 1), app_.Path("muzyka").substr(1), "muzyka", "", "", "/", "tmp", "cut"}));
    EXPECT_EQ(Run("/cut/x").Status, 404);
    EXPECT_EQ(Run("/").Status, 200);
    EXPECT_EQ(Run("/muzyka/rock/a.mp3").Status, 200);
}

TEST_F(RequestHandlerTest, ALoginProtectsItsFolderWhateverAddressOrLinkReachesIt) {
    // pub = share, open; fam = share/sub, login jan; inner = share/sub/inner, login ola;
    // a link in the open share and one in the main folder lead into fam's tree
    app_.Write("share/open.txt", "open");
    app_.Write("share/sub/a.txt", "fam");
    app_.Write("share/sub/inner/b.txt", "inner");
    std::filesystem::create_directory_symlink(app_.Path("share/sub"), app_.Path("share/skrot"));
    std::filesystem::create_symlink(app_.Path("share/sub/a.txt"), app_.Path("app/httpd/a.txt"));
    SetFolders({Record(app_.Path("share"), "pub"), Record(app_.Path("share/sub"), "fam", "jan", "tajne"),
                Record(app_.Path("share/sub/inner"), "inner", "ola", "haslo")});
    struct Case {
        const char* Path;
        const char* Login;
        const char* Password;
        int Status;
        const char* Realm;  // the challenge's, for a refusal
    };
    const Case cases[] = {
        {"/pub/open.txt", "", "", 200, ""},
        {"/pub/sub/a.txt", "", "", 401, "fam"},
        {"/pub/sub/a.txt", "jan", "tajne", 200, ""},
        {"/pub/skrot/a.txt", "", "", 401, "fam"},
        {"/pub/skrot/", "jan", "tajne", 200, ""},
        {"/a.txt", "", "", 401, "fam"},
        {"/a.txt", "jan", "tajne", 200, ""},
        {"/fam/a.txt", "jan", "tajne", 200, ""},
        // the innermost protected folder's login, and only that one
        {"/fam/inner/b.txt", "jan", "tajne", 401, "inner"},
        {"/pub/sub/inner/b.txt", "ola", "haslo", 200, ""},
        {"/fam/inner/b.txt", "ola", "haslo", 200, ""},
        {"/inner/b.txt", "ola", "haslo", 200, ""},
        // what is missing says nothing: the address's folder asks
        {"/fam/nic.txt", "", "", 401, "fam"},
        {"/pub/nic.txt", "", "", 404, ""},
    };
    // The login asked is that of the innermost guarded folder holding the resolved file, whichever
    // link or address led there. "/fam/inner" with jan's login is refused for "inner". A missing
    // file is judged by the folder its address names.
    for (const Case& c : cases) {
        const Outcome o = Run(c.Path, c.Login, c.Password);
        EXPECT_EQ(o.Status, c.Status) << c.Path << " " << c.Login;
        EXPECT_EQ(o.Realm, c.Realm) << c.Path << " " << c.Login;
    }
}

// While HTTPS is on, a login never crosses plain HTTP: the protected folder is sent to the
// same address over HTTPS, or refused with 503 while HTTPS does not serve.
TEST_F(RequestHandlerTest, PlainHttpLeadsToHttpsAsTheRuleSays) {
    struct Case {
        const char* Name;
        HttpsRule Rule;
        bool OverTls;
        const char* Host;
        const char* Target;  // path, then "?" and the query
        const char* Login;
        int Status;
        const char* Location;
    };
    // As the cases show, a false second value gives 503, a false third value leaves logins asked
    // over plain HTTP, and a true fourth value sends every request to HTTPS.
    const HttpsRule off{};
    const HttpsRule serving{8443, true, true, false};
    const HttpsRule down{8443, false, true, false};
    const HttpsRule loginsInClear{8443, true, false, false};
    // With port 443 the Location carries no port.
    const HttpsRule everything{443, true, true, true};
    const Case cases[] = {
        {"no HTTPS: the login is asked", off, false, "dom.pl", "/prywatne/zdjecie.jpg", "", 401, ""},
        {"protected: to HTTPS", serving, false, "dom.pl:8080", "/prywatne/zdjecie.jpg", "", 301,
         "https://dom.pl:8443/prywatne/zdjecie.jpg"},
        {"a login sent in the clear changes nothing", serving, false, "dom.pl", "/prywatne/zdjecie.jpg?a=%20b", "jan",
         301, "https://dom.pl:8443/prywatne/zdjecie.jpg?a=%20b"},
        {"a missing file there too", serving, false, "dom.pl", "/prywatne/brak.jpg", "", 301,
         "https://dom.pl:8443/prywatne/brak.jpg"},
        {"IPv6 host", serving, false, "[::1]:8080", "/prywatne/", "", 301, "https://[::1]:8443/prywatne/"},
        {"over HTTPS the login is asked", serving, true, "dom.pl", "/prywatne/zdjecie.jpg", "", 401, ""},
        {"over HTTPS the login opens", serving, true, "dom.pl", "/prywatne/zdjecie.jpg", "jan", 200, ""},
        {"open folders stay on plain HTTP", serving, false, "dom.pl", "/muzyka/rock/a.mp3", "", 200, ""},
        {"HTTPS down: 503, no login asked", down, false, "dom.pl", "/prywatne/zdjecie.jpg", "", 503, ""},
        {"logins in the clear allowed", loginsInClear, false, "dom.pl", "/prywatne/zdjecie.jpg", "", 401, ""},
        {"everything to HTTPS, default port", everything, false, "dom.pl", "/muzyka/rock/a.mp3?x=1", "", 301,
         "https://dom.pl/muzyka/rock/a.mp3?x=1"},
        {"a host that is no host", serving, false, "zly.pl/x@inny", "/prywatne/", "", 503, ""},
        {"no host at all", serving, false, "", "/prywatne/", "", 503, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        context_->HttpsNow = c.Rule;
        http::Request request;
        const std::string target = c.Target;
        const std::size_t question = target.find('?');
        request.RequestPath = target.substr(0, question);
        request.ParamText = question == std::string::npos ? "" : target.substr(question + 1);
        request.HostName = c.Host;
        request.OverTls = c.OverTls;
        // Any non-empty Login in a case sends jan/tajne; the field only says whether credentials
        // go along.
        if (*c.Login != '\0') {
            request.LoginName = "jan";
            request.LoginPassword = "tajne";
        }
        const Outcome outcome = Run(std::move(request));
        EXPECT_EQ(outcome.Status, c.Status);
        EXPECT_EQ(outcome.Location, c.Location);
        // The HTTPS-only text appears in the body exactly when the status is 503.
        EXPECT_EQ(outcome.Status == 503, outcome.BodyText.find("tylko przez HTTPS") != std::string::npos);
    }
}

// The record is in UTF-8, and the Windows-1250 credentials match it as well. Every log row writes
// the login in UTF-8, and the refused one ends in "|401".
TEST_F(RequestHandlerTest, LoginsAreComparedAndLoggedAsUtf8) {
    SetFolders({Record(app_.Path("prywatne"), "prywatne", "Łucja", "źdźbło")});
    std::vector<std::string> rows;
    context_->Feed.Connect([&rows](std::string row) { rows.push_back(std::move(row)); });
    struct Case {
        std::string Login;
        std::string Password;
        int Status;
    };
    const Case cases[] = {
        {"Łucja", "źdźbło", 200},
        {"\xA3ucja",
         "\x9F"
         "d\x9F"
         "b\xB3o",
         200},  // the same in Windows-1250
        {"Łucja", "zdzblo", 401},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run("/prywatne/zdjecie.jpg", c.Login, c.Password).Status, c.Status) << c.Login;
    }
    context_->Feed.Disconnect();
    ASSERT_EQ(rows.size(), 3u);
    // the refused one marked so
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(rows[i].ends_with(cases[i].Status == 401 ? "|/prywatne/zdjecie.jpg|Łucja|401"
                                                             : "|/prywatne/zdjecie.jpg|Łucja"))
            << rows[i];
}

// A row is the peer address, then fields split by '|', ending in path and login, plus "|401" for a
// refusal. The path stays escaped, so "%7Cjan" cannot read as a login field. access.log gets the
// same rows, each ended by CRLF.
TEST_F(RequestHandlerTest, EveryRequestIsLoggedAndOfferedToTheLiveList) {
    std::vector<std::string> rows;
    context_->Feed.Connect([&rows](std::string row) { rows.push_back(std::move(row)); });
    Run("/prywatne/a%0Ab", "jan", "zle");
    Run("/pub/a.txt%7Cjan");
    context_->Feed.Disconnect();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(0, 10), "127.0.0.1|");
    EXPECT_TRUE(rows[0].ends_with("|/prywatne/a%0Ab|jan|401")) << rows[0];  // refused
    // an anonymous request that would read as one by "jan"
    EXPECT_TRUE(rows[1].ends_with("|/pub/a.txt%7Cjan|")) << rows[1];
    EXPECT_EQ(AppFolderFixture::Read(app_.Path("app/logs/access.log")), rows[0] + "\r\n" + rows[1] + "\r\n");
}

TEST_F(RequestHandlerTest, LogMovedAwayOrItsFolderMadeAnewGetsTheNextLineAtItsPath) {
    // No handle of the log outlives a request: what the user does to it between two requests
    // holds for the next line.
    Run("/plik.txt");
    std::filesystem::rename(app_.Path("app/logs/access.log"), app_.Path("app/old.log"));
    Run("/pub/");
    EXPECT_TRUE(AppFolderFixture::Read(app_.Path("app/logs/access.log")).ends_with("|/pub/|\r\n"));
    app_.Remove("app/logs");
    EXPECT_EQ(Run("/plik.txt").Status, 200);
    std::filesystem::create_directory(app_.Path("app/logs"));
    Run("/pub/a.txt");
    EXPECT_TRUE(AppFolderFixture::Read(app_.Path("app/logs/access.log")).ends_with("|/pub/a.txt|\r\n"));
    const std::string old = AppFolderFixture::Read(app_.Path("app/old.log"));
    // old.log keeps only the line written before the rename; later lines went to the new file.
    EXPECT_EQ(std::count(old.begin(), old.end(), '\n'), 1);
}

// A missing logs folder is not created again.
TEST_F(RequestHandlerTest, WithoutLogsFolderRequestsAreServedAndNoLogAppears) {
    app_.Remove("app/logs");
    EXPECT_EQ(Run("/plik.txt").Status, 200);
    EXPECT_FALSE(std::filesystem::exists(app_.Path("app/logs")));
}

}  // namespace
}  // namespace tolvex::request

namespace tolvex::request {
namespace {

// Archives list folders with a trailing '/' and leave out the dot folder, Thumbs.db and the conf
// link. The link into prywatne is left out without a login, and a guarded folder asked directly is
// refused. "zip" must be a whole query parameter, a file asked with it is just the file, and "/"
// is named folder.zip.
TEST_F(RequestHandlerTest, ZipOnAFolderGivesWhatItsListingsShowAsTheLoginAdmits) {
    // a link from an open folder into a protected one, and into conf
    std::filesystem::create_directory_symlink(app_.Path("prywatne"), app_.Path("muzyka/do-prywatnych"));
    std::filesystem::create_directory_symlink(app_.Path("app/conf"), app_.Path("muzyka/conf-link"));
    app_.Write("muzyka/.ukryty/x.txt", "hidden folder");
    app_.Write("muzyka/Thumbs.db", "left out");
    app_.MakeFolder("muzyka/pusty");
    struct Case {
        const char* Path;
        const char* Query;
        const char* Login;
        int Status;
        const char* Disposition;  // empty: no archive
        std::vector<std::string> Entries;
    };
    const std::vector<std::string> muzyka = {"pusty/", "rock/", "rock/a.mp3"};
    const Case cases[] = {
        {"/muzyka/", "zip", "", 200, "attachment; filename=\"muzyka.zip\"; filename*=UTF-8''muzyka.zip", muzyka},
        {"/muzyka/rock/",
         "a=1&zip",
         "",
         200,
         "attachment; filename=\"rock.zip\"; filename*=UTF-8''rock.zip",
         {"a.mp3"}},
        {"/",
         "zip",
         "",
         200,
         "attachment; filename=\"folder.zip\"; filename*=UTF-8''folder.zip",
         {"muzyka/", "muzyka/pusty/", "muzyka/rock/", "muzyka/rock/a.mp3", "plik.txt", "sub/", "sub/x.txt"}},
        {"/prywatne/", "zip", "", 401, "", {}},
        {"/prywatne/",
         "zip",
         "jan",
         200,
         "attachment; filename=\"prywatne.zip\"; filename*=UTF-8''prywatne.zip",
         {"zdjecie.jpg"}},
        {"/muzyka/do-prywatnych/", "zip", "", 401, "", {}},
        {"/nie-ma/", "zip", "", 404, "", {}},
        {"/muzyka/rock/a.mp3", "zip", "", 200, "", {}},
        {"/muzyka/", "zipx", "", 200, "", {}},
    };
    for (const Case& c : cases) {
        const std::string login = c.Login;
        // The password "tajne" goes along whenever a login is given.
        const Outcome outcome = Run(c.Path, login, login.empty() ? "" : "tajne", c.Query);
        EXPECT_EQ(outcome.Status, c.Status) << c.Path << "?" << c.Query;
        EXPECT_EQ(outcome.Disposition, c.Disposition) << c.Path << "?" << c.Query;
        EXPECT_EQ(outcome.ArchiveEntries, c.Entries) << c.Path << "?" << c.Query;
        if (!std::string(c.Disposition).empty()) {
            EXPECT_EQ(outcome.BodyType, "application/zip");
        }
    }
}

// While logins go over HTTPS only, a login sent over plain HTTP anyway opens nothing protected
// inside an open folder's archive; over HTTPS the same login does.
TEST_F(RequestHandlerTest, ZipOverPlainHttpLeavesProtectedContentOutWhileLoginsGoOverHttps) {
    std::filesystem::create_directory_symlink(app_.Path("prywatne"), app_.Path("muzyka/do-prywatnych"));
    context_->HttpsNow = HttpsRule{8443, true, true, false};
    for (const bool overTls : {false, true}) {
        SCOPED_TRACE(overTls ? "over HTTPS" : "over plain HTTP");
        http::Request request;
        request.RequestPath = "/muzyka/";
        request.ParamText = "zip";
        request.LoginName = "jan";
        request.LoginPassword = "tajne";
        request.OverTls = overTls;
        const Outcome outcome = Run(std::move(request));
        EXPECT_EQ(outcome.Status, 200);
        EXPECT_THAT(outcome.ArchiveEntries, ::testing::Contains("rock/a.mp3"));
        // The entry from the linked guarded folder appears only when the request came over TLS.
        EXPECT_EQ(std::count(outcome.ArchiveEntries.begin(), outcome.ArchiveEntries.end(), "do-prywatnych/zdjecie.jpg"),
                  overTls ? 1 : 0);
    }
}

// The bookkeeping of the archives in progress has a budget: an archive that finds no room in
// it is refused with 503 before its first byte, and the room comes back when it ends.
TEST_F(RequestHandlerTest, ZipBeyondTheBudgetOfArchivesIsRefusedBeforeItsFirstByte) {
    // Two hundred files give an archive too large for a 16 KiB budget.
    for (int i = 0; i < 200; ++i) {
        app_.Write("muzyka/wiele/plik" + std::to_string(i) + ".txt", "x");
    }
    archiveBudget_ = 16 * 1024;
    // One handler serves every ask here, so all the archives draw on the budget it was given.
    RequestHandler handler(context_, archiveBudget_);
    auto ask = [&](const std::string& path, http::Response& response) {
        http::Request request;
        request.Command = "GET";
        request.RequestPath = path;
        request.ParamText = "zip";
        request.PeerAddress = "127.0.0.1";
        response.MimeTable = mimeTable_;
        handler.Handle(request, response);
    };
    http::Response many(nullptr);
    ask("/muzyka/wiele/", many);
    EXPECT_EQ(many.StatusCode, 503);
    EXPECT_EQ(many.StatusText, "Service Unavailable");
    // The refusal comes before any body: no source and no Content-Disposition.
    EXPECT_EQ(many.Source(), nullptr);
    EXPECT_EQ(many.Headers.HeaderValue("Content-Disposition"), "");

    // A small archive fits, holds its room while it is in progress, and gives it back.
    auto small = std::make_unique<http::Response>(nullptr);
    ask("/muzyka/rock/", *small);
    ASSERT_NE(small->Source(), nullptr);
    std::vector<std::unique_ptr<http::Response>> held;
    // Small archives are held open until one is refused, at most a thousand.
    for (int i = 0; i < 1000; ++i) {
        held.push_back(std::make_unique<http::Response>(nullptr));
        ask("/muzyka/rock/", *held.back());
        if (held.back()->Source() == nullptr) {
            break;
        }
    }
    EXPECT_EQ(held.back()->StatusCode, 503) << "the archives in progress never filled the budget";
    // Releasing the responses ends their archives and gives their room back, so one more fits.
    held.clear();
    small.reset();
    http::Response again(nullptr);
    ask("/muzyka/rock/", again);
    EXPECT_NE(again.Source(), nullptr);
}

// The validator changes with what the archive holds, and only then.
TEST_F(RequestHandlerTest, ZipValidatorFollowsTheFolder) {
    // The same folder state gives the same validator, in the form "zip-" plus 32 hex digits in
    // quotes.
    const std::string first = Run("/muzyka/", "", "", "zip").ETag;
    EXPECT_EQ(Run("/muzyka/", "", "", "zip").ETag, first);
    EXPECT_THAT(first, ::testing::MatchesRegex("\"zip-[0-9a-f]{32}\""));
    std::vector<std::string> seen{first};
    auto changed = [&](const char* what) {
        const std::string etag = Run("/muzyka/", "", "", "zip").ETag;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), etag), 0) << what;
        seen.push_back(etag);
    };
    // Same size, other bytes, and a modification time 5 seconds later.
    app_.Write("muzyka/rock/a.mp3", "mp4");  // another content, another time
    std::filesystem::last_write_time(
        app_.Path("muzyka/rock/a.mp3"),
        std::filesystem::last_write_time(app_.Path("muzyka/rock/a.mp3")) + std::chrono::seconds(5));
    changed("content and time");
    // Only the size changes here, so size alone must change the validator.
    app_.Write("muzyka/rock/a.mp3", "longer mp3");
    changed("size");
    app_.Write("muzyka/nowy.txt", "");
    changed("a new file");
    std::filesystem::rename(app_.Path("muzyka/nowy.txt"), app_.Path("muzyka/inny.txt"));
    // A rename keeps size and content, so the name alone must count.
    changed("a name");
}

}  // namespace
}  // namespace tolvex::request
