/*
 * Exercises the platform file layer, which maps disk paths written with either separator to native
 * ones and then stats, opens, reads, appends, replaces, copies and lists files. Each test builds
 * its fixtures in a fresh TempFolder. Backslashes are mixed into paths to show they become
 * slashes, and Polish, Cyrillic, CJK and non-UTF-8 names show that names reach the disk byte for
 * byte. In the calls tested, failure shows as false, empty, nullopt or Kind::Nothing, while
 * ReadWholeFile throws FileError. The later tests cover OpenedEntry, a descriptor-holding handle
 * whose folder keeps meaning the folder that was opened even after renames.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/FileError.h"
#include "support/TempFolder.h"

namespace tolvex::platform {
namespace {

using testing::TempFolder;

// Only backslashes change; multi-byte UTF-8 names pass through unchanged and an empty path stays
// empty.
TEST(NativePath, BothSeparatorsAndPolishNames) {
    const std::pair<std::string, std::string> cases[] = {
        {"\\conf\\config.conf", "/conf/config.conf"}, {"/srv/app\\httpd/muzyka\\rock", "/srv/app/httpd/muzyka/rock"},
        {"/srv/żółw.txt", "/srv/żółw.txt"},           {"/srv\\Привет\\日本.mp3", "/srv/Привет/日本.mp3"},
        {"relative\\name", "relative/name"},          {"", ""},
    };
    for (const auto& [disk, native] : cases) {
        EXPECT_EQ(NativePath(disk), native) << disk;
    }
}

TEST(FileTests, NamesAreLiteralAndFoldersAreNoFiles) {
    TempFolder dir;
    dir.Write("plik.txt", "x");
    std::filesystem::create_directory(dir / "folder");

    // The backslash joining the temp path shows the lookup converts separators before asking the
    // system.
    EXPECT_TRUE(IsExistingFile(dir.Path() + "\\plik.txt"));
    EXPECT_FALSE(IsExistingFile(dir / "folder"));
    EXPECT_FALSE(IsExistingFile(dir / "brak.txt"));
    // Glob characters must match nothing: "*" or "plik.*" expanded would find plik.txt.
    EXPECT_FALSE(IsExistingFile(dir / "*"));
    EXPECT_FALSE(IsExistingFile(dir / "plik.*"));
    EXPECT_FALSE(IsExistingFile(dir / "plik.tx?"));
    EXPECT_TRUE(IsExistingFolder(dir.Path() + "\\folder"));
    EXPECT_FALSE(IsExistingFolder(dir / "plik.txt"));
    EXPECT_FALSE(IsExistingFolder(dir / "*"));

    // Once a file is really named "*", the same lookup finds it, so the earlier false came from
    // the name being taken literally, not from refusing the character.
    dir.Write("*", "a file really named star");
    EXPECT_TRUE(IsExistingFile(dir / "*"));
}

TEST(FileTests, EveryNameReachesItsFileOnDisk) {
    TempFolder dir;
    // Each name is written and then looked up through a backslash-joined path; any change to its
    // bytes on the way would miss the file.
    for (const char* name : {"żółw.txt", "Привет.txt", "日本.mp3", "café ñ.txt", "\xF0\x9F\x90\xA2.txt", "Ä…x.txt"}) {
        dir.Write(name, "x");
        EXPECT_TRUE(IsExistingFile(dir.Path() + "\\" + name)) << name;
    }
}

// "plik.txt\0.jpg" must not open plik.txt: the part after the NUL would be lost on the way.
TEST(FileTests, NulBytesNameNothing) {
    TempFolder dir;
    const std::string file = dir.Write("plik.txt", "x");
    // The explicit length 5 keeps the embedded NUL; a plain C string literal would end before it.
    const std::string withNul = file + std::string("\0.jpg", 5);
    EXPECT_FALSE(IsExistingFile(withNul));
    EXPECT_FALSE(StatPath(withNul).has_value());
    EXPECT_FALSE(OpenForReading(withNul).IsValid());
    // ReadWholeFile is the only call here that reports failure by throwing; the others return
    // false, empty or nullopt.
    EXPECT_THROW(ReadWholeFile(withNul), FileError);
    EXPECT_FALSE(AppendLine(withNul, "x"));
    // Even the folder's own path plus a trailing NUL lists nothing rather than the folder.
    EXPECT_TRUE(ListFolder(dir.Path() + std::string("\0", 1)).empty());
}

TEST(ReadWholeFile, ReadsEveryByte) {
    TempFolder dir;
    // The length 6 keeps the NUL; the CR LF and 0xFF bytes check that no text-mode translation or
    // character decoding takes place.
    const std::string content("a\0b\r\n\xFF", 6);
    EXPECT_EQ(ReadWholeFile(dir.Write("f.bin", content)), content);
    // An empty file gives an empty string, not an exception.
    EXPECT_EQ(ReadWholeFile(dir.Write("empty", "")), "");
}

TEST(ReadWholeFile, FailureCarriesThePath) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "folder");
    // A missing file and a folder fail the same way, with the message built from the exact path
    // passed in.
    for (const std::string& path : {dir / "brak.txt", dir / "folder"}) {
        try {
            ReadWholeFile(path);
            ADD_FAILURE() << "no exception for " << path;
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file " + path);
        }
    }
}

TEST(ReadWholeFile, FifoIsRefusedWithoutBlocking) {
    TempFolder dir;
    // A FIFO without a writer would block a plain open forever, so this test hangs rather than
    // fails if ReadWholeFile waits on it.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_THROW(ReadWholeFile(dir / "fifo"), FileError);
}

TEST(AppendLine, AppendsWholeLinesWithCrLf) {
    TempFolder dir;
    const std::string log = dir / "access.log";
    // Each call appends its text plus CR LF, so the empty line adds only the terminator; the 0xB9
    // byte is written unchanged.
    EXPECT_TRUE(AppendLine(log, "pierwsza"));
    EXPECT_TRUE(AppendLine(log, ""));
    EXPECT_TRUE(AppendLine(log, "trzecia|\xB9"));
    EXPECT_EQ(TempFolder::Read(log), "pierwsza\r\n\r\ntrzecia|\xB9\r\n");
    // A missing parent folder is not created: the append returns false.
    EXPECT_FALSE(AppendLine(dir / "brak/access.log", "x"));
}

TEST(AppendLine, LinesFromManyThreadsNeverInterleave) {
    TempFolder dir;
    const std::string log = dir / "access.log";
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread writes only its own letter, so a line with two letters would show two
            // appends interleaved.
            const std::string line(1000, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) {
                AppendLine(log, line);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const std::string content = TempFolder::Read(log);
    // 8 threads × 200 lines × (1000 characters + 2 for CR LF) = 1,603,200 bytes; a lost or torn
    // append changes the size.
    ASSERT_EQ(content.size(), static_cast<std::size_t>(kThreads * kLines * 1002));
    std::map<char, int> counts;
    // Stepping in 1002-byte strides lands on line starts only if every line was written whole.
    for (std::size_t at = 0; at < content.size(); at += 1002) {
        const std::string_view line(content.data() + at, 1000);
        ASSERT_EQ(std::count(line.begin(), line.end(), line[0]), 1000) << "line at " << at;
        ASSERT_EQ(content.substr(at + 1000, 2), "\r\n");
        ++counts[line[0]];
    }
    for (int t = 0; t < kThreads; ++t) {
        // Each thread's 200 lines must all be present, so no append was dropped.
        EXPECT_EQ(counts[static_cast<char>('a' + t)], kLines);
    }
}

TEST(ReplaceFile, ReplacesWholeAndLeavesNoTemporaryFile) {
    TempFolder dir;
    const std::string file = dir.Write("httpd.addr.conf", "old content that is longer");
    // Replacing longer text with shorter text checks that the old tail is gone rather than
    // overwritten in place.
    ASSERT_TRUE(ReplaceFile(file, "new", /*privateFile=*/true));
    EXPECT_EQ(TempFolder::Read(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // privateFile leaves the file at 0600 even though it existed before the replace.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(ReplaceFile(dir / "config.conf", "x"));
    ASSERT_EQ(::stat((dir / "config.conf").c_str(), &st), 0);
    // Without privateFile a newly made file gets 0644.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    int names = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++names;
    }
    // Only the two real files remain, so any temporary used during the replaces is gone.
    EXPECT_EQ(names, 2);
}

TEST(MakeFilePrivate, WiderModesBecomeOwnerOnly) {
    TempFolder dir;
    // Each pair is the mode before and after: group and other bits are dropped and owner bits
    // kept, so 0644 becomes 0600 while 0400 stays 0400.
    const std::pair<::mode_t, ::mode_t> cases[] = {{0644, 0600}, {0666, 0600}, {0640, 0600}, {0604, 0600},
                                                   {0600, 0600}, {0400, 0400}};
    for (const auto& [before, after] : cases) {
        // The same file is rewritten each round, so every case starts from known content that the
        // mode change must leave intact.
        const std::string file = dir.Write("httpd.addr.conf", "/\r\n");
        ASSERT_EQ(::chmod(file.c_str(), before), 0);
        EXPECT_TRUE(MakeFilePrivate(file)) << std::oct << before;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, after) << std::oct << before;
        EXPECT_EQ(TempFolder::Read(file), "/\r\n");
    }
    // A missing file, even under a missing folder, counts as success; only a path through a
    // regular file, whose parent is no folder, fails.
    EXPECT_TRUE(MakeFilePrivate(dir / "brak.conf"));
    EXPECT_TRUE(MakeFilePrivate(dir / "brak/httpd.addr.conf"));
    EXPECT_FALSE(MakeFilePrivate(dir / "httpd.addr.conf/inny"));
}

TEST(ReplaceFile, FailureLeavesTheOldState) {
    TempFolder dir;
    // Neither a missing parent folder nor a folder at the target path can be replaced.
    EXPECT_FALSE(ReplaceFile(dir / "brak/config.conf", "x"));
    std::filesystem::create_directory(dir / "folder");
    EXPECT_FALSE(ReplaceFile(dir / "folder", "x"));
    EXPECT_TRUE(IsExistingFolder(dir / "folder"));
    int names = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++names;
    }
    // Only "folder" is listed, so the failed replaces left no temporary file behind.
    EXPECT_EQ(names, 1);
}

TEST(CopyAndRemove, CopyReplacesTargetAndRemoveDeletes) {
    TempFolder dir;
    // The source holds a separator, CR LF and a NUL so the copy must be byte for byte; the longer
    // target checks that it is truncated, not overlaid.
    const std::string source = dir.Write("access.log", std::string("a|b\r\n\0", 6));
    const std::string target = dir.Write("temp.log", "older and longer text");
    ASSERT_TRUE(CopyFile(source, target));
    EXPECT_EQ(TempFolder::Read(target), TempFolder::Read(source));
    EXPECT_FALSE(CopyFile(dir / "brak", target));
    EXPECT_TRUE(RemoveFile(target));
    EXPECT_FALSE(IsExistingFile(target));
    // Removing a file that is already gone reports failure.
    EXPECT_FALSE(RemoveFile(target));
}

// Returns a pointer into entries, valid only while that vector lives; nullptr when no entry has
// the name.
const FolderEntry* Find(const std::vector<FolderEntry>& entries, const std::string& name) {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.Name == name; });
    return it == entries.end() ? nullptr : &*it;
}

TEST(ListFolder, EntriesWithFlagsSizesAndTimes) {
    TempFolder dir;
    dir.Write("a.txt", "abc");
    dir.Write(".ukryty", "");
    dir.Write("żółw.txt", "12345");
    std::filesystem::create_directory(dir / "podfolder");
    std::filesystem::create_symlink(dir / "a.txt", dir / "link");
    std::filesystem::create_symlink(dir / "podfolder", dir / "link-do-folderu");
    std::filesystem::create_symlink(dir / "nie-ma", dir / "zerwany");
    dir.Write("日本.txt", "");
    dir.Write("Ä…x.txt", "");
    dir.Write("back\\slash", "");  // would read as two names in every DiskPath
    dir.Write(
        "\xB3\xF3"
        "d\xBC",
        "");  // not UTF-8: no request path decodes to it

    // The same instant is set as both access and modification time, giving ModifiedTime a known
    // value to compare.
    const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.txt").c_str(), times, 0), 0);

    // A sparse file: 5 GiB long without using the disk.
    {
        const int fd = ::open((dir / "duzy.iso").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // std::int64_t{5} << 30 is 5,368,709,120 bytes, more than 32 bits can hold, so Size must
        // not be truncated.
        ASSERT_EQ(::ftruncate(fd, std::int64_t{5} << 30), 0);
        ::close(fd);
    }

    const auto entries = ListFolder(dir.Path());
    std::vector<std::string> names;
    for (const auto& e : entries) {
        names.push_back(e.Name);
    }
    std::sort(names.begin(), names.end());
    // The dangling link "zerwany", the backslash name and the non-UTF-8 name are left out, while
    // the links to a file and a folder stay in.
    EXPECT_EQ(names, (std::vector<std::string>{".ukryty", "a.txt", "duzy.iso", "link", "link-do-folderu", "podfolder",
                                               "Ä…x.txt", "żółw.txt", "日本.txt"}));

    const FolderEntry* a = Find(entries, "a.txt");
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->IsFolder);
    EXPECT_FALSE(a->Hidden);
    EXPECT_EQ(a->Size, 3);
    EXPECT_EQ(a->ModifiedTime, 1'000'000'000);

    EXPECT_TRUE(Find(entries, ".ukryty")->Hidden);
    EXPECT_TRUE(Find(entries, "podfolder")->IsFolder);
    // A link reports the size of its target, the 3 bytes of a.txt, not of the link itself.
    EXPECT_EQ(Find(entries, "link")->Size, 3);
    EXPECT_TRUE(Find(entries, "link-do-folderu")->IsFolder);
    EXPECT_EQ(Find(entries, "żółw.txt")->Size, 5);
    EXPECT_EQ(Find(entries, "duzy.iso")->Size, std::int64_t{5} << 30);
}

TEST(ListFolder, OrderIsTheSystemOrder) {
    TempFolder dir;
    for (int i = 0; i < 50; ++i) {
        dir.Write("plik" + std::to_string(i), "");
    }
    std::vector<std::string> system;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        system.push_back(entry.path().filename().string());
    }
    std::vector<std::string> listed;
    for (const auto& e : ListFolder(dir.Path())) {
        listed.push_back(e.Name);
    }
    // The order must match directory_iterator entry for entry, so the listing is not sorted.
    EXPECT_EQ(listed, system);
}

TEST(ListFolder, NothingReadableGivesAnEmptyList) {
    TempFolder dir;
    const std::string file = dir.Write("plik.txt", "x");
    EXPECT_TRUE(ListFolder(dir / "brak").empty());
    // A path naming a file lists as empty, the same as a missing folder.
    EXPECT_TRUE(ListFolder(file).empty());
    std::filesystem::create_directory(dir / "pusty");
    // An empty folder, reached through the backslash spelling of its path, gives an empty list.
    EXPECT_TRUE(ListFolder(dir.Path() + "\\pusty").empty());
}

TEST(StatPath, FileAndFolder) {
    TempFolder dir;
    const std::string file = dir.Write("plik.txt", "12345");
    const auto status = StatPath(file);
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(status->IsFolder);
    EXPECT_EQ(status->Size, 5);
    ASSERT_TRUE(StatPath(dir.Path()).has_value());
    EXPECT_TRUE(StatPath(dir.Path())->IsFolder);
    // A missing path gives nullopt rather than throwing.
    EXPECT_FALSE(StatPath(dir / "brak").has_value());
}

}  // namespace
}  // namespace tolvex::platform

namespace tolvex::platform {
namespace {

TEST(OpenEntry, ReadableFilesAndFoldersOnlyWithoutWaiting) {
    TempFolder dir;
    const std::string file = dir.Write("plik.txt", "abcde");
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::filesystem::create_symlink(dir / "plik.txt", dir / "link");
    std::filesystem::create_symlink(dir / "nie-ma", dir / "zerwany");

    const OpenedEntry opened = OpenEntry(dir.Path() + "\\plik.txt");
    ASSERT_TRUE(opened.IsFile());
    EXPECT_EQ(opened.Size, 5);
    EXPECT_EQ(ReadWholeFile(opened, "plik.txt"), "abcde");
    // Reading the same opened entry twice gives the same bytes, so each read starts at offset
    // zero, not where the last one stopped.
    EXPECT_EQ(ReadWholeFile(opened, "plik.txt"), "abcde");  // always from the first byte
    EXPECT_TRUE(OpenEntry(dir / "folder").IsFolder());
    EXPECT_TRUE(OpenEntry(dir / "link").IsFile());
    // a FIFO without a writer would block a reader forever; the open itself must not wait
    for (const std::string& nothing : {dir / "fifo", dir / "zerwany", dir / "brak", std::string("/dev/null"),
                                       file + std::string("\0.jpg", 5), std::string()}) {
        const OpenedEntry entry = OpenEntry(nothing);
        EXPECT_EQ(entry.What, OpenedEntry::Kind::Nothing) << nothing;
        EXPECT_FALSE(entry.Fd.IsValid()) << nothing;
    }
    // A folder opens, but reading it as a file throws.
    EXPECT_THROW(ReadWholeFile(OpenEntry(dir / "folder"), "folder"), FileError);
}

TEST(OpenEntry, UnreadableFileIsNothingAndASearchOnlyFolderStillAFolder) {
    // Root ignores permission bits, so the mode-0 file would be readable and the first check would
    // fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads everything";
    TempFolder dir;
    const std::string file = dir.Write("tajne.txt", "x");
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    std::filesystem::create_directory(dir / "zamkniety");
    EXPECT_EQ(OpenEntry(file).What, OpenedEntry::Kind::Nothing);
    dir.Write("zamkniety/index.html", "i");
    // Mode 0111 allows only search: names inside can still be opened, but the folder cannot be
    // listed.
    ASSERT_EQ(::chmod((dir / "zamkniety").c_str(), 0111), 0);
    const OpenedEntry folder = OpenEntry(dir / "zamkniety");
    EXPECT_TRUE(folder.IsFolder());
    // Listing the search-only folder gives an empty list, yet a known name inside it still opens.
    EXPECT_TRUE(ListFolder(folder).empty());
    EXPECT_TRUE(OpenEntryAt(folder, "index.html").IsFile());
    ::chmod((dir / "zamkniety").c_str(), 0755);
}

TEST(OpenEntry, NamesInsideAnOpenedFolderAndWhereTheyReallyAre) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "a");
    std::filesystem::create_directory(dir / "c");
    dir.Write("a/b.txt", "b");
    dir.Write("c/d.txt", "d");
    std::filesystem::create_symlink(dir / "c/d.txt", dir / "a/link.txt");
    const OpenedEntry folder = OpenEntry(dir / "a");
    ASSERT_TRUE(folder.IsFolder());
    const OpenedEntry b = OpenEntryAt(folder, "b.txt");
    ASSERT_TRUE(b.IsFile());
    // OpenedNativePath gives the real, canonical location of the opened entry.
    EXPECT_EQ(OpenedNativePath(b), std::filesystem::canonical(dir / "a/b.txt").string());
    // For a link, the path is the target's place in folder c, not the link's place in a.
    EXPECT_EQ(OpenedNativePath(OpenEntryAt(folder, "link.txt")), std::filesystem::canonical(dir / "c/d.txt").string());
    // Names must stay inside the opened folder: dot, dot-dot, empty and any name with a separator
    // give Nothing, even "x/../b.txt", which would resolve back into the folder.
    for (const char* outside : {"..", ".", "", "../c/d.txt", "x/../b.txt"}) {
        EXPECT_EQ(OpenEntryAt(folder, outside).What, OpenedEntry::Kind::Nothing) << outside;
    }
    // A default OpenedEntry has no path.
    EXPECT_EQ(OpenedNativePath(OpenedEntry()), std::nullopt);

    // the folder stays the one that was opened even when its name now means another one
    std::filesystem::rename(dir / "a", dir / "stary");
    std::filesystem::create_directory(dir / "a");
    // After the rename, b.txt is still found and the listing still holds b.txt and link.txt,
    // because the held folder is the one renamed to "stary", not the new empty "a".
    EXPECT_TRUE(OpenEntryAt(folder, "b.txt").IsFile());
    EXPECT_EQ(ListFolder(folder).size(), 2u);
}

}  // namespace
}  // namespace tolvex::platform
