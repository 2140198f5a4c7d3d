/*
 * Tests ResolveFolder on request paths that are first decoded and split, against the application
 * folder "C:\Serwer" and a FolderList of five-line records: a path prefix, a folder, a link name,
 * a login and a password. A request whose first segment equals a link name goes to that shared
 * folder with its login. "/htdocs/" goes to the application's htdocs, and anything else goes to
 * its httpd folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/FolderList.h"
#include "request/FolderResolution.h"
#include "request/PathDecoding.h"
#include "request/PathSplitting.h"

namespace tolvex::request {
namespace {

// Runs the same decode and split steps as a real request before resolving.
FolderResolution Resolve(const config::FolderList& folders, const std::string& requestPath) {
    return ResolveFolder("C:\\Serwer", folders, SplitRequestPath(DecodeRequestPath(requestPath)));
}

struct ResolveCase {
    const char* RequestPath;
    const char* DiskPath;
    const char* Login;
};

TEST(ResolveFolderTest, PagesFolderThenSharedFoldersThenMainFolder) {
    // One record: prefix "D:\", folder "Muzyka", link name "muzyka", login "jan", password
    // "tajne".
    const config::FolderList folders({"D:\\", "Muzyka", "muzyka", "jan", "tajne"});
    const ResolveCase cases[] = {
        {"/", "C:\\Serwer/httpd/", ""},
        {"/muzyka/", "D:\\Muzyka\\", "jan"},
        {"/muzyka/rock/a.mp3", "D:\\Muzyka\\rock\\a.mp3", "jan"},
        {"/muzyka", "D:\\Muzyka\\muzyka", "jan"},
        {"/inne/x.txt", "C:\\Serwer/httpd/inne/x.txt", ""},
        {"/htdocs/icons/file.gif", "C:\\Serwer/htdocs/icons/file.gif", ""},
        {"/%2e%2e/", "C:\\Serwer/httpd\\", ""},
        {"/Muzyka/", "C:\\Serwer/httpd/Muzyka/", ""},  // link names compare byte for byte
    };
    for (const ResolveCase& c : cases) {
        const FolderResolution where = Resolve(folders, c.RequestPath);
        EXPECT_EQ(where.DiskPath(), c.DiskPath) << c.RequestPath;
        EXPECT_EQ(where.FolderLogin, c.Login) << c.RequestPath;
    }
}

// Resolution only joins and splits. Root holds the disk folder and SubPath the rest, ".."
// included, so keeping the request inside Root is left to NormaliseSubPath. In a shared folder the
// sub path uses backslashes; below htdocs and httpd it keeps the request's slashes.
TEST(ResolveFolderTest, RootsSplitOffTheirSubPath) {
    const config::FolderList folders({"/", "srv/muzyka", "muzyka", "", ""});
    FolderResolution where = Resolve(folders, "/muzyka/../../etc/passwd");
    EXPECT_EQ(where.Root, "/srv/muzyka");
    EXPECT_EQ(where.SubPath, "\\..\\..\\etc\\passwd");
    where = Resolve(folders, "/htdocs/../conf/httpd.addr.conf");
    EXPECT_EQ(where.Root, "C:\\Serwer/htdocs");
    EXPECT_EQ(where.SubPath, "/../conf/httpd.addr.conf");
    where = Resolve(folders, "/x/../../logs/access.log");
    EXPECT_EQ(where.Root, "C:\\Serwer/httpd");
    EXPECT_EQ(where.SubPath, "/x/../../logs/access.log");
}

// The later "dane" record, with its login, is never reached, and a record named "htdocs" does not
// take over the application's own folder.
TEST(ResolveFolderTest, FirstOfTwoEqualLinkNamesWinsAndHtdocsCannotBeShadowed) {
    const config::FolderList folders({"/", "a", "dane", "", "", "/", "b", "dane", "x", "y",  //
                                      "/", "c", "htdocs", "", ""});
    EXPECT_EQ(Resolve(folders, "/dane/f").DiskPath(), "/a\\f");
    EXPECT_EQ(Resolve(folders, "/htdocs/f").DiskPath(), "C:\\Serwer/htdocs/f");
    EXPECT_FALSE(Resolve(folders, "/htdocs/f").SharedFolder);
}

TEST(ResolveFolderTest, EmptyLinkNameTakesTheTopLevel) {
    const config::FolderList folders({"/", "srv", "", "jan", "p"});
    const FolderResolution where = Resolve(folders, "/");
    EXPECT_EQ(where.DiskPath(), "/srv\\");
    EXPECT_EQ(where.FolderLogin, "jan");
}

// A record needs all five lines. A remainder of two or three lines, even one that holds a link
// name, matches no request.
TEST(ResolveFolderTest, IncompleteLastRecordIsNoRecord) {
    // seven lines: the second record is cut short after its link name
    const config::FolderList folders({"/", "a", "dane", "", "", "/", "b"});
    EXPECT_EQ(Resolve(folders, "/b/x").DiskPath(), "C:\\Serwer/httpd/b/x");
    const config::FolderList cut({"/", "b", "dane"});
    EXPECT_EQ(Resolve(cut, "/dane/x").DiskPath(), "C:\\Serwer/httpd/dane/x");
}

}  // namespace
}  // namespace tolvex::request
