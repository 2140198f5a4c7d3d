#include "request/ZipSource.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "support/TempFolder.h"
#include "support/ZipReading.h"

namespace tolvex::request {
namespace {

using testing::TempFolder;

// Varied bytes, so that a byte from the wrong place shows.
std::string Bytes(std::size_t count, int seed) {
    std::string bytes(count, '\0');
    std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed);
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

class ZipSourceTest : public ::testing::Test {
protected:
    ZipSourceTest() {
        files_ = {{"a.txt", Bytes(10, 1)},
                  {"pusty.txt", ""},
                  {"duży plik.bin", Bytes(700 * 1024 + 3, 2)},
                  {"katalog/b.bin", Bytes(300 * 1024, 3)},
                  {"katalog/ć.txt", Bytes(1, 4)}};
        std::filesystem::create_directory(folder_ / "katalog");
        for (const auto& [name, content] : files_) {
            folder_.Write(name, content);
        }
    }

    std::unique_ptr<ZipLayout> LayOut() const {
        auto layout = std::make_unique<ZipLayout>(nullptr);
        const std::size_t root = layout->AddRoot(folder_.Path() + "/", "");
        for (const auto& [name, content] : files_) {
            if (name == "katalog/b.bin") {
                layout->AddFolder("katalog", 0);
            }
            const platform::OpenedEntry file = platform::OpenEntry(folder_ / name);
            layout->AddFile(
                root, name,
                ZipFileStamp{file.Device, file.Inode, static_cast<std::uint64_t>(file.Size), file.ModifiedNs});
        }
        layout->Finish();
        return layout;
    }

    static std::string Read(ZipSource& source, std::uint64_t offset, std::size_t count) {
        std::string bytes(count, '\0');
        bytes.resize(source.ReadAt(offset, bytes.data(), count));
        return bytes;
    }

    TempFolder folder_;
    std::vector<std::pair<std::string, std::string>> files_;
    std::shared_ptr<CrcCache> crcs_ = std::make_shared<CrcCache>(100);
};

TEST_F(ZipSourceTest, WholeArchiveHoldsEveryFileByItsBytes) {
    ZipSource source(LayOut(), nullptr);
    const std::string zip = Read(source, 0, source.Size() + 100);
    ASSERT_EQ(zip.size(), source.Size());
    const std::vector<testing::ZipEntryRead> entries = testing::ReadZip(zip);
    ASSERT_EQ(entries.size(), files_.size() + 1);
    std::size_t file = 0;
    for (const testing::ZipEntryRead& entry : entries) {
        if (entry.Name == "katalog/") {
            EXPECT_EQ(entry.Flags & 8, 0);
            continue;
        }
        EXPECT_EQ(entry.Name, files_[file].first);
        EXPECT_TRUE(entry.Data == files_[file].second) << entry.Name;
        EXPECT_EQ((entry.Flags & 0x800) != 0, entry.Name == "duży plik.bin" || entry.Name == "katalog/ć.txt")
            << entry.Name;
        ++file;
    }
}

// Any slice, read by a source that starts there (a resumed or ranged download), with or
// without CRCs kept from earlier downloads, equals the same slice of the whole archive.
TEST_F(ZipSourceTest, ReadAtAnyOffsetEqualsTheSliceOfTheWhole) {
    const std::string whole = [&] {
        ZipSource source(LayOut(), nullptr);
        return Read(source, 0, source.Size());
    }();
    std::vector<std::uint64_t> offsets = {0, 1, 29, 30, 31, 45, 50, 51, 66, 67, 68, 70000, 400000};
    {
        // every piece's first byte and the bytes either side of it
        std::unique_ptr<ZipLayout> layout = LayOut();
        for (std::uint64_t at = 0; at < layout->Size();) {
            const ZipLayout::Piece piece = layout->Locate(at);
            offsets.insert(offsets.end(), {piece.Start, piece.Start + 1, piece.Start + piece.Length - 1});
            at = piece.Start + piece.Length;
        }
        offsets.push_back(layout->Size() - 1);
    }
    for (const bool cached : {false, true}) {
        for (const std::uint64_t offset : offsets) {
            for (const std::size_t count : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, whole.size()}) {
                ZipSource source(LayOut(), cached ? crcs_ : nullptr);
                const std::string slice = Read(source, offset, count);
                ASSERT_TRUE(slice == whole.substr(offset, count))
                    << "offset " << offset << ", count " << count << (cached ? ", cached" : "");
            }
        }
    }
    ZipSource source(LayOut(), nullptr);
    EXPECT_EQ(Read(source, whole.size(), 10), "");
}

// A download broken off inside a file leaves the CRC of the bytes sent so far in the cache:
// resumed, the source needs no byte before the offset, here shown by a file that changed
// its bytes but neither its size nor its times.
TEST_F(ZipSourceTest, ResumedDownloadTakesWhatTheCacheKnows) {
    const std::string name = folder_ / "duży plik.bin";
    const std::string whole = [&] {
        ZipSource source(LayOut(), nullptr);
        const std::string all = Read(source, 0, source.Size());
        ZipSource broken(LayOut(), crcs_);
        Read(broken, 0, 200 * 1024);  // into the big file, then the connection breaks
        return all;
    }();
    struct stat before {};
    ASSERT_EQ(::stat(name.c_str(), &before), 0);
    std::string changed = files_[2].second;
    std::fill(changed.begin(), changed.begin() + 100 * 1024, 'x');
    folder_.Write("duży plik.bin", changed);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);

    ZipSource resumed(LayOut(), crcs_);
    const std::uint64_t at = 300 * 1024;
    EXPECT_TRUE(Read(resumed, at, whole.size()) == whole.substr(at)) << "the CRCs did not come from the cache";
}

// A file that shrank, vanished or was replaced since the layout: the body cannot be made.
TEST_F(ZipSourceTest, FileChangedSinceTheLayoutCannotBeRead) {
    struct Case {
        const char* What;
        std::function<void()> Change;
    };
    const std::string big = folder_ / "duży plik.bin";
    const Case cases[] = {
        {"shrank", [&] { std::filesystem::resize_file(big, 1000); }},
        {"vanished", [&] { std::filesystem::remove(big); }},
        {"replaced",
         [&] {
             std::filesystem::remove(big);
             folder_.Write("duży plik.bin", files_[2].second);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        folder_.Write("duży plik.bin", files_[2].second);
        ZipSource source(LayOut(), nullptr);
        const std::string start = Read(source, 0, 100);
        c.Change();
        EXPECT_THROW(Read(source, 0, source.Size()), std::runtime_error);
    }
}

}  // namespace
}  // namespace tolvex::request
