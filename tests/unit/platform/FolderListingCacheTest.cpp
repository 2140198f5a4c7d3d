/*
 * Checks FolderListingCache, which hands out listings as shared pointers, so reuse shows as an
 * equal pointer. A listing is reused while the folder's own time stays the same and the maximum
 * age has not run out. Tests stamp the folder's times by hand to decide when a change becomes
 * visible. Missing folders and files give empty listings. An opened folder keeps getting the
 * listing of the folder it opened, not of whatever now has its name.
 */
#include "platform/FolderListingCache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/TempFolder.h"

namespace tolvex::platform {
namespace {

using testing::TempFolder;
using namespace std::chrono_literals;

// The folder's own times are set by hand: changes made within one clock tick of the kernel
// would otherwise share a time.
void StampFolder(const std::string& folder, std::int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST(FolderListingCache, UnchangedFolderIsListedOnce) {
    TempFolder dir;
    dir.Write("a.txt", "abc");
    StampFolder(dir.Path(), 1'000'000);
    FolderListingCache cache(1h);
    const auto first = cache.List(dir.Path());
    ASSERT_EQ(first->size(), 1u);
    // The same pointer comes back, so the second call built no new listing.
    EXPECT_EQ(cache.List(dir.Path()), first);

    // A change of content alone leaves the folder as it was: the listing may be reused.
    dir.Write("a.txt", "abcdef");
    // Rewriting a file changes its size but not the folder's time, so the old size 3 is still
    // served.
    EXPECT_EQ(cache.List(dir.Path())->front().Size, 3);
}

TEST(FolderListingCache, NewEntryGivesAFreshListing) {
    TempFolder dir;
    dir.Write("a.txt", "abc");
    StampFolder(dir.Path(), 1'000'000);
    FolderListingCache cache(1h);
    EXPECT_EQ(cache.List(dir.Path())->size(), 1u);
    dir.Write("b.txt", "");
    // The stamp one second later makes the added name visible, whatever the kernel's clock tick.
    StampFolder(dir.Path(), 1'000'001);
    EXPECT_EQ(cache.List(dir.Path())->size(), 2u);
}

TEST(FolderListingCache, ZeroAgeAlwaysListsAgain) {
    TempFolder dir;
    dir.Write("a.txt", "abc");
    FolderListingCache cache(0ms);
    const auto first = cache.List(dir.Path());
    dir.Write("a.txt", "abcdef");
    // With a zero maximum age every call lists again, even though the folder's time is unchanged.
    EXPECT_NE(cache.List(dir.Path()), first);
    EXPECT_EQ(cache.List(dir.Path())->front().Size, 6);
}

TEST(FolderListingCache, ManyFoldersAndMissingOnes) {
    TempFolder dir;
    // With the second argument set to 2, listing five folders must still give each of them its own
    // correct listing.
    FolderListingCache cache(1h, 2);
    for (int i = 0; i < 5; ++i) {
        const std::string folder = dir / std::to_string(i);
        ::mkdir(folder.c_str(), 0755);
        dir.Write(std::to_string(i) + "/plik", "");
        EXPECT_EQ(cache.List(folder)->size(), 1u);
    }
    // A missing folder and a path that is a file both give an empty listing, not a null pointer.
    EXPECT_TRUE(cache.List(dir / "brak")->empty());
    EXPECT_TRUE(cache.List(dir.Write("plik", "x"))->empty());
}

TEST(FolderListingCache, AnOpenedFolderGetsItsOwnListingWhateverItsNameNowMeans) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "a");
    std::filesystem::create_directory(dir / "b");
    dir.Write("a/stary.txt", "");
    dir.Write("b/nowy.txt", "");
    dir.Write("b/drugi.txt", "");
    FolderListingCache cache(1h);
    const OpenedEntry first = OpenEntry(dir / "a");
    EXPECT_EQ(cache.List(first)->size(), 1u);
    std::filesystem::rename(dir / "a", dir / "c");
    std::filesystem::rename(dir / "b", dir / "a");
    EXPECT_EQ(cache.List(OpenEntry(dir / "a"))->size(), 2u);
    // first still lists the old folder, now named c, with its single file.
    EXPECT_EQ(cache.List(first)->size(), 1u);
    EXPECT_TRUE(cache.List(OpenEntry(dir / "brak"))->empty());
}

}  // namespace
}  // namespace tolvex::platform
