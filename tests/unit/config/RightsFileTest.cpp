/*
 * Tests RightsFile, which parses bracketed sections of Key=Value lines into FolderRights looked up
 * by folder name. Set and Remove edit the stored text in place and keep any line they do not own,
 * and Text returns that text. Save and Load carry the whole text to and from disk. The tests
 * compare Text byte for byte, so they fix where Set puts new keys and sections and that it writes
 * CRLF line ends.
 */
#include "config/RightsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "platform/FileError.h"
#include "support/TempFolder.h"

namespace tolvex::config {
namespace {

using testing::TempFolder;

// One text covers each parsing rule for Find: a comment line, bare LF as well as CRLF, keys in any
// letter case with blanks around "=", a repeated section, values that are not 0 or 1, and a
// section name that contains "]".
TEST(RightsFile, SectionsReadAsTheirRights) {
    const RightsFile file = RightsFile::Parse(
        "; uprawnienia\r\n"
        "[/]\r\nUpload=1\r\nAnyoneMayUpload=1\r\n"
        "[muzyka]\r\nupload = 1\r\nCHANGE=1\r\nMaxFileMiB=512\r\n"
        "[Muzyka]\r\nUpload=0\r\n"
        "[zepsute]\r\nUpload=tak\r\nChange=2\r\nMaxFileMiB=-5\r\nAnyoneMayUpload=0x1\r\n"
        "[puste]\r\n"
        "[a]b]\nUpload=1\n"
        "[muzyka]\r\nUpload=0\r\n");
    struct Case {
        const char* Name;
        std::optional<FolderRights> Expected;
    };
    // Fields run Upload, Change, MaxFileMiB, AnyoneMayUpload, the order Set writes them in. In the
    // "zepsute" row, "tak" and "2" read as false and -5 reads as 0, while "0x1" still reads as
    // true.
    const Case cases[] = {
        {"/", FolderRights{true, false, 0, true}},
        {"muzyka", FolderRights{true, true, 512, false}},  // the first section of a name counts
        {"Muzyka", FolderRights{}},                        // link names keep their letter case
        {"zepsute", FolderRights{false, false, 0, true}},
        {"puste", FolderRights{}},
        {"a]b", FolderRights{true, false, 0, false}},
        {"filmy", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file.Find(c.Name), c.Expected) << c.Name;
    }
}

TEST(RightsFile, SetKeepsWhatItDoesNotKnow) {
    RightsFile file = RightsFile::Parse("; uwaga\r\n[muzyka]\r\nUpload=0\r\nKolor=zielony\r\n\r\n[inne]\r\nX=1\r\n");
    // An existing section keeps its unknown key "Kolor" and gets its missing keys after its last
    // line, before the blank line. A new section such as "/" goes at the very end.
    file.Set("muzyka", {true, true, 100, false});
    file.Set("/", {true, false, 0, true});
    EXPECT_EQ(file.Text(),
              "; uwaga\r\n[muzyka]\r\nUpload=1\r\nKolor=zielony\r\nChange=1\r\nMaxFileMiB=100\r\nAnyoneMayUpload=0\r\n"
              "\r\n[inne]\r\nX=1\r\n"
              "[/]\r\nUpload=1\r\nChange=0\r\nMaxFileMiB=0\r\nAnyoneMayUpload=1\r\n");
    // Remove drops the header, every line under it and the blank line after it. An unknown name
    // such as "brak" changes nothing.
    file.Remove("muzyka");
    file.Remove("brak");
    EXPECT_EQ(file.Text(), "; uwaga\r\n[inne]\r\nX=1\r\n[/]\r\nUpload=1\r\nChange=0\r\nMaxFileMiB=0\r\nAnyoneMayUpload=1\r\n");
    EXPECT_EQ(file.Find("muzyka"), std::nullopt);
    EXPECT_EQ(RightsFile::Parse(file.Text()).Find("/"), (FolderRights{true, false, 0, true}));
}

TEST(RightsFile, NamesThatCouldNotBeReadBackAreRefused) {
    RightsFile file;
    // Set refuses names that are empty, that hold a line break or that start or end with a blank.
    // The empty Text afterwards shows that a refused Set writes nothing.
    for (const char* name : {"", "a\r\nUpload=1", "a\nb", " muzyka", "muzyka\t"}) {
        EXPECT_THROW(file.Set(name, {true, false, 0, false}), std::invalid_argument) << name;
    }
    EXPECT_EQ(file.Text(), "");
}

TEST(RightsFile, SavedWholeAndLoadedBack) {
    TempFolder dir;
    const std::string path = dir / "rights.conf";
    EXPECT_EQ(RightsFile::Load(path), RightsFile());  // no file: no upload anywhere
    RightsFile file;
    file.Set("zdjęcia", {true, false, 20, false});
    file.Save(path);
    EXPECT_EQ(TempFolder::Read(path), "[zdjęcia]\r\nUpload=1\r\nChange=0\r\nMaxFileMiB=20\r\nAnyoneMayUpload=0\r\n");
    EXPECT_EQ(RightsFile::Load(path).Find("zdjęcia"), (FolderRights{true, false, 20, false}));

    std::filesystem::create_directory(dir / "folder");
    // A missing parent folder and a target that is a folder both give the same "Cannot create
    // file" message with the path.
    for (const std::string& target : {dir / "brak/rights.conf", dir / "folder"}) {
        try {
            file.Save(target);
            ADD_FAILURE() << "no exception for " << target;
        } catch (const platform::FileError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot create file " + target);
        }
    }
    EXPECT_THROW(RightsFile::Load(dir / "folder"), platform::FileError);
}

}  // namespace
}  // namespace tolvex::config
