/*
 * Builds folder listing pages in a temporary application folder and checks them as text: the exact
 * top-level page, size and date cells, icon choice, which entries are left out, sort order,
 * escaping, splitting into parts and the closing note. Each test fills the folder through
 * AppFolderFixture, sets up a ListingSource (application folder, disk path ending in "/", icon
 * set, shared list, protected folders) and calls BuildListingPage. RowOf and ShownNames pull
 * single rows and the shown names back out of the HTML, so most checks do not depend on the markup
 * around the rows.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <algorithm>

#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/ShortDate.h"
#include "request/Confinement.h"
#include "request/ListingPage.h"
#include "support/AppFolderFixture.h"

namespace tolvex::request {
namespace {

using testing::AppFolderFixture;

// The date cell text expected for a path: its modification time formatted with FormatShortDate.
std::string DateOf(const std::string& path) {
    return platform::FormatShortDate(platform::StatPath(path)->ModifiedTime);
}

std::string ReplaceAllText(std::string text, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The row of the page whose text link shows this name (HTML as on the page).
std::string RowOf(const std::string& page, const std::string& shownName) {
    const std::size_t text = page.find("\">" + shownName + "</a>");
    if (text == std::string::npos) return "";
    // The row runs from the "<tr " before the link text to the end of the "</tr>\n" after it,
    // which is 6 bytes long. A name not on the page gives an empty row.
    const std::size_t begin = page.rfind("<tr ", text);
    return page.substr(begin, page.find("</tr>\n", text) + 6 - begin);
}

class ListingPageTest : public ::testing::Test {
protected:
    std::string Build(const std::string& folder, const config::FolderList* shared = nullptr, int icons = 1) {
        // icons selects set 1 ("icons") or set 2 ("icons2"), and shared adds rows for shared
        // folders.
        const std::string diskPath = app_.Path(folder) + "/";
        ListingSource source;
        source.AppFolder = app_.App();
        source.Icons = icons;
        source.DiskPath = diskPath;
        source.SharedFolders = shared;
        return BuildListingPage(source);
    }

    AppFolderFixture app_;
};

TEST_F(ListingPageTest, TopLevelPageByteForByte) {
    app_.Write("app/htdocs/header.html", "H\n");
    app_.Write("app/htdocs/bottom.html", "B\n");
    app_.Write("app/htdocs/icons/txt.gif", "GIF");
    app_.MakeFolder("app/httpd/sub");
    app_.Write("app/httpd/a.txt", std::string(1500, 'a'));
    // Two shared folders. The one with no login has only a password and gets the plain folder2
    // icon; the one with login "jan" gets folder2auth. Both come before the real sub-folder and
    // show no size or date.
    const config::FolderList shared({"/", "m", "muzyka", "", "haslo-bez-loginu", "/", "p", "prywatne", "jan", "tajne"});

    std::string expected = R"(H
<p class='archive'><a href="?zip" rel="nofollow">Pobierz cały folder (ZIP)</a></p>
<style>table.listing{table-layout:fixed}tr.row:hover{background-color:#EFEFEF}div.rows{content-visibility:auto;contain-intrinsic-size:auto 3600px}</style>
<div class='rows'><table class='listing' border='0' cellpadding='0' cellspacing='2' width='100%'>
<colgroup><col width='32'><col><col width='100'><col width='100'></colgroup>
<tr>
<td colspan='2'><u><b>Nazwa:</b></u><br>&nbsp;</td>
<td><u><b>Rozmiar:</b></u><br>&nbsp;</td>
<td><u><b>Data:</b></u><br>&nbsp;</td>
</tr>
<tr class='row'>
<td><a href='muzyka/'><img src="/htdocs/icons/folder2.gif" width='32' height='32' loading='lazy'></a></td>
<td class='filename'>&nbsp;<a href="muzyka/">muzyka</a><br></td>
<td class='filesize'>&nbsp;-</td>
<td class='filedate'>&nbsp;-</td>
</tr>
<tr class='row'>
<td><a href='prywatne/'><img src="/htdocs/icons/folder2auth.gif" width='32' height='32' loading='lazy'></a></td>
<td class='filename'>&nbsp;<a href="prywatne/">prywatne</a><br></td>
<td class='filesize'>&nbsp;-</td>
<td class='filedate'>&nbsp;-</td>
</tr>
<tr class='row'>
<td><a href='sub/'><img src="/htdocs/icons/folder.gif" width='32' height='32' loading='lazy'></a></td>
<td class='filename'>&nbsp;<a href="sub/">sub</a><br></td>
<td class='filesize'>&nbsp;-</td>
<td class='filedate'>&nbsp;{SUBDATE}</td>
</tr>
<tr class='row'>
<td><a href='a.txt'><img src="/htdocs/icons/txt.gif" width='32' height='32' loading='lazy'></a></td>
<td class='filename'>&nbsp;<a href="a.txt">a.txt</a><br></td>
<td class='filesize'>&nbsp;1&nbsp;KB</td>
<td class='filedate'>&nbsp;{FILEDATE}</td>
</tr>
</table></div>
B
)";
    // Dates depend on when the fixture wrote the files, so they are taken from the files
    // themselves.
    expected = ReplaceAllText(expected, "{SUBDATE}", DateOf(app_.Path("app/httpd/sub")));
    expected = ReplaceAllText(expected, "{FILEDATE}", DateOf(app_.Path("app/httpd/a.txt")));
    EXPECT_EQ(Build("app/httpd", &shared), expected);
}

TEST_F(ListingPageTest, SizesOfEveryRange) {
    struct Case {
        const char* Name;
        std::uintmax_t Size;
        const char* Text;
    };
    // Below 1048576 bytes the size is whole KB rounded down, so 1023 bytes show 0 KB and 1048575
    // show 1023 KB. From 1048576 it is whole MB, so 5 GiB shows 5120 MB.
    const Case cases[] = {{"s0", 0, "0&nbsp;KB"},
                          {"s1023", 1023, "0&nbsp;KB"},
                          {"s1024", 1024, "1&nbsp;KB"},
                          {"s1048575", 1048575, "1023&nbsp;KB"},
                          {"s1048576", 1048576, "1&nbsp;MB"},
                          {"s5g", std::uintmax_t{5} << 30, "5120&nbsp;MB"}};
    for (const Case& c : cases) {
        // resize_file gives the files these sizes without writing their bytes.
        std::filesystem::resize_file(app_.Write(std::string("f/") + c.Name, ""), c.Size);  // sparse
    }
    const std::string page = Build("f");
    for (const Case& c : cases) {
        EXPECT_NE(RowOf(page, c.Name).find(std::string("&nbsp;") + c.Text + "</td>"), std::string::npos) << c.Name;
    }
}

TEST_F(ListingPageTest, IconByLastExtensionWhenTheSetHasIt) {
    for (const char* icon : {"gz", "README", "htaccess", "txt"})
        app_.Write(std::string("app/htdocs/icons/") + icon + ".gif", "");
    app_.Write("app/htdocs/icons2/txt.gif", "");
    struct Case {
        const char* Name;
        const char* Icon;   // set 1
        const char* Icon2;  // set 2
    };
    // The icon is named after the part after the last dot, with its case kept, so "b.TXT" finds no
    // TXT.gif. A name with no dot uses the whole name, a leading dot leaves the rest, and a
    // trailing dot gives an empty part. Any icon the set lacks becomes file.gif, so set 2, given
    // only txt.gif here, shows file.gif for the rest.
    const Case cases[] = {
        {"archive.tar.gz", "gz", "file"}, {"README", "README", "file"}, {".htaccess", "htaccess", "file"},
        {"notes.", "file", "file"},       {"dane.xyz", "file", "file"}, {"b.TXT", "file", "file"},
        {"a.txt", "txt", "txt"}};
    for (const Case& c : cases)
        app_.Write(std::string("f/") + c.Name, "x");
    const std::string page1 = Build("f", nullptr, 1);
    const std::string page2 = Build("f", nullptr, 2);
    for (const Case& c : cases) {
        EXPECT_NE(RowOf(page1, c.Name).find(std::string("<img src=\"/htdocs/icons/") + c.Icon + ".gif\" "),
                  std::string::npos)
            << c.Name;
        EXPECT_NE(RowOf(page2, c.Name).find(std::string("<img src=\"/htdocs/icons2/") + c.Icon2 + ".gif\" "),
                  std::string::npos)
            << c.Name;
    }
    // Set 2 pages never point into set 1, and no page carries scripts or mouse handlers.
    EXPECT_EQ(page2.find("\"/htdocs/icons/"), std::string::npos);
    EXPECT_EQ(page1.find("<script"), std::string::npos);
    EXPECT_EQ(page1.find("onMouse"), std::string::npos);
}

// A dot file is listed but a dot folder is not. The exact name "Thumbs.db" is left out only for
// files, while "thumbs.db" stays.
TEST_F(ListingPageTest, WhatIsLeftOutAndWhatIsNot) {
    app_.Write("f/.ukryty.txt", "hidden file");
    app_.MakeFolder("f/.ukryta");
    app_.Write("f/thumbs.db", "");
    app_.Write("f/Thumbs.db", "");
    app_.MakeFolder("f/sub/Thumbs.db");
    app_.Write("f/zwykly.txt", "");
    const std::string page = Build("f");
    EXPECT_NE(RowOf(page, ".ukryty.txt"), "");
    EXPECT_EQ(RowOf(page, ".ukryta"), "");
    EXPECT_NE(RowOf(page, "thumbs.db"), "");
    EXPECT_EQ(RowOf(page, "Thumbs.db"), "");
    EXPECT_NE(RowOf(Build("f/sub"), "Thumbs.db"), "");  // a folder of that name is listed
    // sub-folders come before files
    EXPECT_LT(page.find(">sub</a>"), page.find(">zwykly.txt</a>"));
    EXPECT_LT(page.find(">sub</a>"), page.find(">thumbs.db</a>"));
}

// The shown names of the page's rows, top to bottom.
std::vector<std::string> ShownNames(const std::string& page) {
    std::vector<std::string> names;
    const std::string cell = "<td class='filename'>&nbsp;<a href=\"";
    // Each name is read from a filename cell, from the closing quote of the href to the "</a>"
    // that ends the link.
    for (std::size_t at = page.find(cell); at != std::string::npos; at = page.find(cell, at + 1)) {
        const std::size_t text = page.find("\">", at + cell.size()) + 2;
        names.push_back(page.substr(text, page.find("</a>", text) - text));
    }
    return names;
}

TEST_F(ListingPageTest, FoldersThenFilesInPolishOrderWithNumbersByValue) {
    struct Case {
        const char* Name;
        bool Folder;
    };
    // in the order expected: folders first; "ą" a letter of its own after "a" ("ab" before
    // "ąa"), letter case ignored, digit runs by value, Cyrillic and Greek after Latin
    const Case expected[] = {{"Alfa", true},        {"beta", true},   {"Ab", false},        {"album", false},
                             {"ąa", false},         {"b", false},     {"cz", false},        {"ć", false},
                             {"Ćma", false},        {"łąka", false},  {"plik2.txt", false}, {"plik10.txt", false},
                             {"Plik11.txt", false}, {"zebra", false}, {"źdźbło", false},    {"żaba", false},
                             {"Ωmega", false},      {"жук", false}};
    for (const Case& c : expected) {
        if (c.Folder) {
            app_.MakeFolder(std::string("f/") + c.Name);
        } else {
            app_.Write(std::string("f/") + c.Name, "");
        }
    }
    std::vector<std::string> want;
    for (const Case& c : expected)
        want.push_back(c.Name);
    EXPECT_EQ(ShownNames(Build("f")), want);
}

TEST_F(ListingPageTest, EntriesLeadingIntoConfOrLogsAreLeftOut) {
    app_.Write("app/logs/access.log", "");
    app_.MakeFolder("f/conf");  // an ordinary folder of that name elsewhere stays
    app_.Write("f/zwykly.txt", "");
    std::filesystem::create_symlink(app_.Path("app/conf/httpd.addr.conf"), app_.Path("f/ustawienia.txt"));
    std::filesystem::create_symlink(app_.Path("app/logs"), app_.Path("f/dziennik"));
    std::filesystem::create_symlink(app_.Path("f/zwykly.txt"), app_.Path("f/odnosnik.txt"));
    // With ProtectedFolders built from the application folder, links that lead into the
    // application's conf or logs are dropped, whether they point at a file or a folder. A link to
    // an ordinary file stays.
    const ProtectedFolders protectedFolders(app_.App());
    const auto build = [&](const std::string& folder) {
        ListingSource source;
        source.AppFolder = app_.App();
        const std::string diskPath = app_.Path(folder) + "/";
        source.DiskPath = diskPath;
        source.Protected = &protectedFolders;
        return ShownNames(BuildListingPage(source));
    };
    EXPECT_EQ(build("f"), (std::vector<std::string>{"conf", "odnosnik.txt", "zwykly.txt"}));
    // the application folder shared as it is: its own conf and logs are no rows
    const std::vector<std::string> app = build("app");
    EXPECT_EQ(std::count(app.begin(), app.end(), "conf"), 0);
    EXPECT_EQ(std::count(app.begin(), app.end(), "logs"), 0);
    EXPECT_EQ(std::count(app.begin(), app.end(), "htdocs"), 1);
}

// readme.webinfo is not a row. Its contents go in unescaped after the last table, under an
// "Informacja:" heading, and before bottom.html.
TEST_F(ListingPageTest, ReadmeNoteClosesThePageAndIsNoRow) {
    app_.Write("app/htdocs/bottom.html", "B\n");
    app_.Write("f/readme.webinfo", "<b>Witaj</b>");
    app_.Write("f/a.txt", "");
    const std::string page = Build("f");
    EXPECT_TRUE(page.ends_with("</tr>\n</table></div>\n&nbsp;<p><u><b>Informacja:</b></u><br>&nbsp;<br>\n<b>Witaj</b>\nB\n"));
    EXPECT_EQ(RowOf(page, "readme.webinfo"), "");
    app_.Remove("f/readme.webinfo");
    EXPECT_TRUE(Build("f").ends_with("</tr>\n</table></div>\nB\n"));
}

// The note passes the same protection: a readme that links into conf is neither shown nor read.
TEST_F(ListingPageTest, ReadmeLinkedIntoConfIsNotRead) {
    app_.MakeFolder("f");
    std::filesystem::create_symlink(app_.Path("app/conf/httpd.addr.conf"), app_.Path("f/readme.webinfo"));
    const ProtectedFolders protectedFolders(app_.App());
    ListingSource source;
    source.AppFolder = app_.App();
    const std::string diskPath = app_.Path("f/");
    source.DiskPath = diskPath;
    source.Protected = &protectedFolders;
    const std::string page = BuildListingPage(source);
    EXPECT_EQ(page.find("SECRET"), std::string::npos);
    EXPECT_TRUE(page.ends_with("</table></div>\n</body></html>\n"));
}

TEST_F(ListingPageTest, NamesAreEscapedInTextAndEncodedInLinks) {
    app_.Write("f/a'b<i>&\"c d+e%.txt", "");
    app_.MakeFolder("f/\xC5\xBC\xC3\xB3\xC5\x82w");  // żółw in UTF-8 on disk
    const std::string page = Build("f");
    // In the links, "'", "<", ">", "&", quote, space, "+" and "%" are percent-encoded. In the
    // shown text only "'", "<", ">", "&" and quote become entities, while space, "+" and "%" stay.
    EXPECT_NE(page.find("<a href='a%27b%3Ci%3E%26%22c%20d%2Be%25.txt'>"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"a%27b%3Ci%3E%26%22c%20d%2Be%25.txt\">a&#39;b&lt;i&gt;&amp;&quot;c d+e%.txt</a>"),
              std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    // the name's own UTF-8 bytes in the page, percent-encoded in the links
    EXPECT_NE(page.find("<a href=\"%C5%BC%C3%B3%C5%82w/\">żółw</a>"), std::string::npos);
}

TEST_F(ListingPageTest, RowsOfEveryLengthComeOutWhole) {
    // link names from a hand-edited list may be far longer than any file name; every byte of
    // the longest one is escaped
    const std::string shortName = "m";
    // 5000 quotes make an href of 15000 bytes and a shown name of 30000, far longer than a row of
    // ordinary names.
    const std::string longName(5000, '"');
    const config::FolderList shared(
        {"/", "a", shortName, "", "", "/", "b", longName, "", "", "/", "c", shortName, "", ""});
    app_.MakeFolder("f");
    const std::string page = Build("f", &shared);
    std::string encoded, escaped;
    for (std::size_t i = 0; i < longName.size(); ++i) {
        encoded += "%22";
        escaped += "&quot;";
    }
    EXPECT_NE(page.find("<a href='" + encoded + "/'>"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"" + encoded + "/\">" + escaped + "</a>"), std::string::npos);
    // nothing between or around the rows but the rows themselves
    const std::size_t rowsBegin = page.find("<tr class='row'>");
    const std::size_t rowsEnd = page.rfind("</table></div>\n");
    // The span from the first row to the table's end equals two short rows plus the long one, so
    // nothing lies between or around them.
    EXPECT_EQ(rowsEnd - rowsBegin, 2 * RowOf(page, "m").size() + RowOf(page, escaped).size());
}

// A long listing comes in parts of 100 rows, each a table of the same columns that a browser
// may leave undrawn until it is scrolled to; every row is in exactly one part, in order.
TEST_F(ListingPageTest, LongListingsComeInPartsOfAHundredRows) {
    const std::string partStart = "<div class='rows'><table class='listing'";
    const std::string partEnd = "</table></div>\n";
    for (const int files : {99, 100, 101, 250}) {
        SCOPED_TRACE(files);
        const std::string folder = "f" + std::to_string(files);
        app_.MakeFolder(folder + "/sub");
        for (int k = 1; k < files; ++k) {  // with the sub-folder: `files` rows
            char name[16];
            std::snprintf(name, sizeof name, "p%03d.txt", k);
            app_.Write(folder + "/" + name, "x");
        }
        const std::string page = Build(folder);
        std::vector<std::size_t> rowsPerPart;
        for (std::size_t at = page.find(partStart); at != std::string::npos; at = page.find(partStart, at + 1)) {
            const std::size_t end = page.find(partEnd, at);
            ASSERT_NE(end, std::string::npos);
            const std::string part = page.substr(at, end - at);
            EXPECT_EQ(part.find("<div"), 0u);  // no part inside another
            EXPECT_EQ(part.find("<div", 1), std::string::npos);
            std::size_t rows = 0;
            for (std::size_t r = part.find("<tr class='row'>"); r != std::string::npos; r = part.find("<tr class='row'>", r + 1))
                ++rows;
            rowsPerPart.push_back(rows);
        }
        // Full parts of 100 rows, then one part with the remainder: 250 rows give 100, 100 and 50,
        // while 100 rows give one part only.
        std::vector<std::size_t> expected(static_cast<std::size_t>(files) / 100, 100);
        if (files % 100 != 0) expected.push_back(files % 100);
        EXPECT_EQ(rowsPerPart, expected);
        EXPECT_LT(page.find("<u><b>Nazwa:</b></u>"), page.find("<tr class='row'>"));  // the head row in the first part
        EXPECT_LT(page.find(">sub</a>"), page.find(">p001.txt</a>"));
        // p098.txt is in every case and is the last row when there are 99, so it must still come
        // before the last part's end.
        EXPECT_LT(page.find(">p098.txt</a>"), page.rfind(partEnd));
    }
}

TEST_F(ListingPageTest, ABufferUsedBeforeGivesJustThePage) {
    app_.Write("f/a.txt", "");
    std::string buffer(100000, 'J');  // junk of an earlier, longer page
    ListingSource source;
    source.AppFolder = app_.App();
    const std::string diskPath = app_.Path("f") + "/";
    source.DiskPath = diskPath;
    // The page is written into the front of the buffer, and the returned length tells how much of
    // it is the page. The buffer is not shrunk, so bytes past the length are left from before.
    const std::size_t length = BuildListingPage(source, buffer);
    EXPECT_EQ(buffer.substr(0, length), BuildListingPage(source));
    EXPECT_EQ(buffer.size(), 100000u);  // its room kept for the next page
}

// The fragments are removed in turn and not restored, so the first round lacks bottom.html and the
// second lacks both.
TEST_F(ListingPageTest, MissingFragmentsFailTheListing) {
    app_.MakeFolder("f");
    for (const char* fragment : {"app/htdocs/bottom.html", "app/htdocs/header.html"}) {
        app_.Remove(fragment);
        EXPECT_THROW(Build("f"), platform::FileError) << fragment;
    }
}

TEST_F(ListingPageTest, UnreadableNoteFailsTheListing) {
    app_.Write("f/readme.webinfo", "x");
    std::filesystem::permissions(app_.Path("f/readme.webinfo"), std::filesystem::perms::none);
    // Root can read a file that has no permissions, so the expected failure cannot happen and the
    // test is skipped.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    EXPECT_THROW(Build("f"), platform::FileError);
}

}  // namespace
}  // namespace tolvex::request
