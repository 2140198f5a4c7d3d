/*
 * Tests FileExtension, the extension-to-type MimeTable, and IsCompressibleType. The table is
 * filled from a mime.types-style file written into a temporary folder, or from a built-in list
 * when that file is missing. A lookup miss refills it only when the file has changed, and a fill
 * adds to earlier pairs instead of replacing them. Concurrent lookups are checked while the file
 * keeps changing.
 */
#include "http/MimeTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"

namespace tolvex::http {
namespace {

// Each line is a type followed by its extensions; the fixture holds a comment line, a type with
// none, an empty line, a trailing comment, an extension listed under two types in different case,
// an upper-case extension and a CRLF ending.
constexpr const char* Fixture =
    "# a small table of types\n"
    "text/html\t\thtml htm\n"
    "image/jpeg jpeg jpg jpe\n"
    "application/x-nothing\n"
    "\n"
    "text/plain txt   # trailing comment\n"
    "application/x-second txt2 TXT\n"
    "text/x-dotted\tDOTFILE\r\n";

TEST(FileExtension, FromTheLastDot) {
    struct Case {
        const char* name;
        const char* extension;
    };
    // The extension starts at the last dot of the last path part; slash, backslash and colon all
    // end a part, so a dot before one of them yields nothing, and a name made only of a dot and
    // letters is its own extension.
    const Case cases[] = {
        {"a.tar.gz", ".gz"},          {"README", ""},          {"notes.", "."},
        {".htaccess", ".htaccess"},   {"C:\\dir.d\\file", ""}, {"/srv/dir.d/file", ""},
        {"/srv/dir.d/f.TXT", ".TXT"}, {"x.y:z", ""},           {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExtension(c.name), c.extension) << c.name;
    }
}

class MimeTableTest : public ::testing::Test {
protected:
    // Each test gets its own folder and fixture; source_ is initialised after folder_ because
    // members are built in declaration order.
    tolvex::testing::TempFolder folder_;
    std::string source_ = folder_.Write("mime.types", Fixture);
};

TEST_F(MimeTableTest, EveryExtensionGoesToTheFirstMapTheFirstOfATypeToTheSecond) {
    MimeTable table(true, source_);
    struct Case {
        const char* extension;
        const char* byExtension;
        const char* byContentType;
    };
    // ExtensionType ignores case and keeps the last line that lists an extension, so .txt ends on
    // application/x-second; ContentTypeOfExtension answers only for the first extension of the
    // first line naming it, so .HTM and .jpg give empty and .txt stays text/plain. A hash sign
    // starts a comment, and the last line's CR is not part of its extension.
    const Case cases[] = {
        {".html", "text/html", "text/html"},
        {".HTM", "text/html", ""},
        {".jpg", "image/jpeg", ""},
        {".jpeg", "image/jpeg", "image/jpeg"},
        {".txt", "application/x-second", "text/plain"},
        {".txt2", "application/x-second", "application/x-second"},
        {".dotfile", "text/x-dotted", "text/x-dotted"},
        {"", "", ""},
        {".nothing", "", ""},
        {".#", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.ExtensionType(c.extension), c.byExtension) << c.extension;
        EXPECT_EQ(table.ContentTypeOfExtension(c.extension), c.byContentType) << c.extension;
    }
}

TEST_F(MimeTableTest, LookupByFileName) {
    // Empty at first: "photo.jpg" is answered right after the fill although ".jpg" is not the
    // first extension of its type.
    MimeTable table(false, source_);
    struct Case {
        const char* name;
        const char* type;
    };
    // Only the extension after the last dot of the file part counts, in any case; no extension, a
    // bare dot, an unknown one or a dot in a folder name give application/octet-stream.
    const Case cases[] = {
        {"photo.jpg", "image/jpeg"},
        {"PHOTO.JPG", "image/jpeg"},
        {"index.html", "text/html"},
        {"/srv/www/Index.Htm", "text/html"},
        {"C:\\docs\\a.b\\notes.txt", "application/x-second"},
        {"README", "application/octet-stream"},
        {"notes.", "application/octet-stream"},
        {"archive.unknown", "application/octet-stream"},
        {"/srv/dir.html/file", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.LookupType(c.name), c.type) << c.name;
    }
}

TEST_F(MimeTableTest, AMissRefillsOnlyWhenTheSourceChanged) {
    MimeTable table(false, source_);
    EXPECT_EQ(table.LookupType("x.abc"), "application/octet-stream");
    for (int i = 0; i < 100; ++i) {
        table.LookupType("flood" + std::to_string(i) + ".unknown");
    }
    // A hundred misses on an unchanged file read it no further times.
    EXPECT_EQ(table.FillCount(), 1) << "an unchanged source is not read again";

    // Appending changes the file, so the next miss fills again; hits after that do not.
    std::ofstream(source_, std::ios::app) << "application/x-abc abc\n";
    // The miss refills the table, which then knows the new extension.
    EXPECT_EQ(table.LookupType("x.ABC"), "application/x-abc");
    EXPECT_EQ(table.FillCount(), 2);
    EXPECT_EQ(table.ExtensionType(".abc"), "application/x-abc");
    EXPECT_EQ(table.LookupType("y.abc"), "application/x-abc");
    EXPECT_EQ(table.FillCount(), 2);
}

TEST_F(MimeTableTest, FillingNeverClearsEarlierPairs) {
    MimeTable table(true, source_);
    // The rewritten file maps only html, to a new type; jpg keeps the pair from the first fill.
    folder_.Write("mime.types", "text/x-new html\n");
    table.FillFromMimeTypesFile();
    EXPECT_EQ(table.LookupType("a.html"), "text/x-new");
    EXPECT_EQ(table.LookupType("a.jpg"), "image/jpeg");
}

TEST_F(MimeTableTest, WithoutASourceFileTheBuiltInListAnswers) {
    // With no file the fill still counts once, and later misses don't retry it.
    MimeTable table(false, folder_ / "missing.types");
    EXPECT_EQ(table.LookupType("index.html"), "text/html");
    EXPECT_EQ(table.LookupType("song.MP3"), "audio/mpeg");
    EXPECT_EQ(table.LookupType("README"), "application/octet-stream");
    table.LookupType("x.unknown");
    EXPECT_EQ(table.FillCount(), 1);
}

TEST_F(MimeTableTest, ManyThreadsLookUpWhileTheSourceChanges) {
    MimeTable table(false, source_);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // Four threads mix hits with misses that can trigger refills while the main thread appends 20
    // lines; no hit may ever see a wrong or missing type.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                if (table.LookupType(i % 2 ? "a.JPG" : "b.html") != (i % 2 ? "image/jpeg" : "text/html")) {
                    ++wrong;
                }
                table.LookupType("miss" + std::to_string(t));
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        std::ofstream(source_, std::ios::app) << "application/x-more" << i << " more" << i << "\n";
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(IsCompressibleType, TextJavaScriptJsonXmlAndSvg) {
    struct Case {
        const char* Type;
        bool Compressible;
    };
    // Matching ignores case and parameters after a semicolon and accepts +xml and +json suffixes;
    // binary types and the empty string are not compressible.
    const Case cases[] = {{"text/plain", true},
                          {"text/html", true},
                          {"text/plain; charset=utf-8", true},
                          {"Text/CSS", true},
                          {"text/javascript", true},
                          {"application/javascript", true},
                          {"application/json", true},
                          {"application/xml", true},
                          {"image/svg+xml", true},
                          {"application/atom+xml", true},
                          {"application/ld+json", true},
                          {"image/png", false},
                          {"application/octet-stream", false},
                          {"application/gzip", false},
                          {"video/mp4", false},
                          {"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsCompressibleType(c.Type), c.Compressible) << c.Type;
    }
}

}  // namespace
}  // namespace tolvex::http
