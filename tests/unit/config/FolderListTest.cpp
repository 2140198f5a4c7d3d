/*
 * Tests the shared-folder list. MakeRecord splits a path into a head ending at the first separator
 * and a tail after it. FolderList stores records as flat lines, five per record: head, tail, link
 * name, login and password. SaveFolderList and LoadFolderList write and read that flat form with
 * CRLF endings. FolderListHolder hands out snapshots while Replace swaps in a whole new list, and
 * the last test exercises that from four reader threads.
 */
#include "config/FolderList.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "config/FolderListFile.h"
#include "config/FolderListHolder.h"
#include "platform/FileError.h"
#include "support/TempFolder.h"

namespace tolvex::config {
namespace {

using testing::TempFolder;

TEST(MakeRecord, CutAtTheFirstSeparator) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"/", "/", ""},
        {"/srv", "/", "srv"},
        {"/srv/muzyka", "/", "srv/muzyka"},
        {"/home/jan/Dokumenty/Praca", "/", "home/jan/Dokumenty/Praca"},
        {"\\\\serwer\\dysk\\dane", "\\", "\\serwer\\dysk\\dane"},
        {"C:\\", "C:\\", ""},
        {"D:\\a\\b\\c", "D:\\", "a\\b\\c"},
        {"dane/muzyka", "dane/", "muzyka"},
    };
    for (const auto& [path, head, tail] : cases) {
        const FolderRecord record = MakeRecord(path, "muzyka", "jan", "tajne");
        EXPECT_EQ(record.PathHead, head) << path;
        EXPECT_EQ(record.PathTail, tail) << path;
        EXPECT_EQ(record.FullPath(), path);
        EXPECT_EQ(record.LinkName, "muzyka");
        EXPECT_EQ(record.Login, "jan");
        EXPECT_EQ(record.Password, "tajne");
    }
}

TEST(MakeRecord, PathWithoutSeparatorIsRefused) {
    // A path with no separator at all, the empty path included, throws std::invalid_argument, and
    // the message quotes the path as given.
    EXPECT_THROW(MakeRecord("muzyka", "m", "", ""), std::invalid_argument);
    EXPECT_THROW(MakeRecord("", "m", "", ""), std::invalid_argument);
    try {
        MakeRecord("Żółw", "m", "", "");
        ADD_FAILURE() << "no failure";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), "Ścieżka folderu musi zawierać znak \"/\": Żółw");
    }
}

FolderList TwoFolders() {
    FolderList list;
    list.Append(MakeRecord("/srv/muzyka", "muzyka", "", ""));
    list.Append(MakeRecord("/home/jan/Dokumenty/Praca", "praca", "jan", "hasło"));
    return list;
}

TEST(FolderList, RecordView) {
    const FolderList list = TwoFolders();
    ASSERT_EQ(list.RecordCount(), 2u);
    EXPECT_EQ(list.Lines().size(), 10u);
    EXPECT_EQ(list.FullPath(0), "/srv/muzyka");
    EXPECT_EQ(list.LinkName(0), "muzyka");
    EXPECT_EQ(list.Login(0), "");
    EXPECT_EQ(list.PathHead(1), "/");
    EXPECT_EQ(list.PathTail(1), "home/jan/Dokumenty/Praca");
    EXPECT_EQ(list.Login(1), "jan");
    EXPECT_EQ(list.Password(1), "hasło");
    EXPECT_EQ(list.Record(1).FullPath(), "/home/jan/Dokumenty/Praca");
    // Index 2 is one past the last record, so it throws std::out_of_range instead of reading past
    // the lines.
    EXPECT_THROW(list.LinkName(2), std::out_of_range);
}

TEST(FolderList, IncompleteLastRecordIsNeverRead) {
    // Seven lines hold one full record and two lines of a second. The count is the number of lines
    // divided by five, rounded down, so the partial record stays out of reach of the accessors.
    const FolderList list({"/", "srv", "a", "", "", "/", "tmp"});
    EXPECT_EQ(list.RecordCount(), 1u);
    EXPECT_EQ(list.FullPath(0), "/srv");
    EXPECT_THROW(list.PathHead(1), std::out_of_range);
    EXPECT_THROW(list.Password(1), std::out_of_range);
    EXPECT_EQ(FolderList({"/", "srv"}).RecordCount(), 0u);
}

TEST(FolderListFile, RoundTripWritesCrLfAndPrivateMode) {
    TempFolder dir;
    const std::string file = dir / "httpd.addr.conf";
    SaveFolderList(file, TwoFolders());
    // Every field, empty ones included, ends in CRLF, so a record with no login or password still
    // takes exactly five lines.
    EXPECT_EQ(TempFolder::Read(file),
              "/\r\nsrv/muzyka\r\nmuzyka\r\n\r\n\r\n/\r\nhome/jan/Dokumenty/Praca\r\npraca\r\njan\r\nhasło\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(LoadFolderList(file), TwoFolders());
}

TEST(FolderListFile, RootFolderKeepsItsEmptyTail) {
    TempFolder dir;
    const std::string file = dir / "httpd.addr.conf";
    FolderList list;
    list.Append(MakeRecord("/", "wszystko", "", ""));
    SaveFolderList(file, list);
    // The root path saves an empty tail line, and loading joins / and the empty tail back into /.
    EXPECT_EQ(TempFolder::Read(file), "/\r\n\r\nwszystko\r\n\r\n\r\n");
    const FolderList loaded = LoadFolderList(file);
    ASSERT_EQ(loaded.RecordCount(), 1u);
    EXPECT_EQ(loaded.FullPath(0), "/");
}

TEST(FolderListFile, EmptyListIsZeroBytes) {
    TempFolder dir;
    const std::string file = dir.Write("httpd.addr.conf", "old");
    SaveFolderList(file, FolderList());
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    EXPECT_EQ(LoadFolderList(file).RecordCount(), 0u);
    EXPECT_TRUE(LoadFolderList(file).Lines().empty());
}

TEST(FolderListFile, LoadsOddFilesWithoutFailing) {
    struct Case {
        std::string Content;
        std::vector<std::string> Lines;
    };
    // Lines end at CR, LF or CRLF. An LF followed by a CR counts as two breaks, hence the empty
    // fifth line in the second case. A trailing break adds no empty line, embedded NUL bytes stay
    // in their line, and a last line without a break is kept.
    const Case cases[] = {
        {"a\rb\rc\rd\re\r", {"a", "b", "c", "d", "e"}},
        {"a\nb\r\nc\rd\n\re", {"a", "b", "c", "d", "", "e"}},
        {"/\r\n\r\nx\r\n\r\n\r\n", {"/", "", "x", "", ""}},
        {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n", {"1", "2", "3", "4", "5", "6", "7"}},
        {std::string("/\0x\r\nsrv\r\n\0\r\n", 12), {std::string("/\0x", 3), "srv", std::string("\0", 1)}},
        {"\r\n", {""}},
        {"bez-konca", {"bez-konca"}},
    };
    TempFolder dir;
    for (const auto& c : cases) {
        const FolderList list = LoadFolderList(dir.Write("httpd.addr.conf", c.Content));
        EXPECT_EQ(list.Lines(), c.Lines);
        // In each case RecordCount is the whole number of five-line groups, so six or seven lines
        // still give one record.
        EXPECT_EQ(list.RecordCount(), c.Lines.size() / 5);
    }
}

TEST(FolderListFile, ErrorTextsNameTheFile) {
    TempFolder dir;
    const std::string missing = dir / "conf/httpd.addr.conf";
    try {
        LoadFolderList(missing);
        ADD_FAILURE();
    } catch (const platform::FileError& error) {
        // The load error says open and the save error says create, each followed by the full path.
        // The missing conf folder makes both calls fail.
        EXPECT_EQ(std::string(error.what()), "Cannot open file " + missing);
    }
    try {
        SaveFolderList(missing, TwoFolders());
        ADD_FAILURE();
    } catch (const platform::FileError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file " + missing);
    }
}

TEST(FolderListFile, FailedSaveKeepsTheOldFile) {
    // Root ignores the folder's read-only mode, so the save would succeed and the test would show
    // nothing.
    if (testing::RunningAsRoot()) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    TempFolder dir;
    const std::string file = dir.Write("httpd.addr.conf", "/\r\nsrv\r\na\r\n\r\n\r\n");
    // Read and search alone leave the old file readable but block writing into the folder. The
    // content checked afterwards shows that the failed save left the old file unchanged.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_THROW(SaveFolderList(file, TwoFolders()), platform::FileError);
    // Write access is given back so the folder can be cleaned up and the file read.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
    EXPECT_EQ(TempFolder::Read(file), "/\r\nsrv\r\na\r\n\r\n\r\n");
}

// A password with a line break would shift every later record when the file is read back.
TEST(FolderListFile, LineBreakInsideAFieldIsRefused) {
    TempFolder dir;
    const std::string file = dir.Write("httpd.addr.conf", "old");
    FolderList list;
    list.Append(MakeRecord("/srv", "srv", "jan", "ta\r\njne"));
    // The refusal leaves the old content of the file in place.
    EXPECT_THROW(SaveFolderList(file, list), std::invalid_argument);
    EXPECT_EQ(TempFolder::Read(file), "old");
}

TEST(FolderListHolder, SnapshotStaysWhileANewListIsSwappedIn) {
    FolderListHolder holder;
    EXPECT_EQ(holder.Snapshot()->RecordCount(), 0u);
    holder.Replace(TwoFolders());
    // The snapshot taken here keeps the two-record list readable after Replace swaps in the empty
    // one.
    const auto before = holder.Snapshot();
    holder.Replace(FolderList());
    EXPECT_EQ(before->RecordCount(), 2u);
    EXPECT_EQ(before->LinkName(1), "praca");
    EXPECT_EQ(holder.Snapshot()->RecordCount(), 0u);
}

// Each generation's list holds only its own number; a reader seeing two numbers in one list
// would have seen half a replacement.
TEST(FolderListHolder, ReadersNeverSeeHalfAList) {
    FolderListHolder holder;
    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const auto list = holder.Snapshot();
                for (const auto& line : list->Lines()) {
                    if (line != list->Lines().front()) {
                        ++mixed;
                    }
                }
            }
        });
    }
    for (int generation = 0; generation < 2000; ++generation) {
        holder.Replace(FolderList(std::vector<std::string>(50, std::to_string(generation))));
    }
    done = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(mixed.load(), 0);
    // The last of the 2000 replacements, generation 1999, is the list that remains.
    EXPECT_EQ(holder.Snapshot()->Lines().front(), "1999");
}

}  // namespace
}  // namespace tolvex::config
