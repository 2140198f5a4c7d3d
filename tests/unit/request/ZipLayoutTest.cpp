/*
 * Checks how ZipLayout lays out an archive: the lengths of each local header, data descriptor,
 * central header and the end records, the sizes and offsets at which ZIP64 fields and records
 * begin, header flags and versions, the validator, and how bookkeeping is charged to a body
 * budget. LaidOut builds a layout from names and sizes, calls Finish, then sets a fixed CRC on
 * every entry still lacking one. ExpectPieces walks the archive by offset with Locate, steps over
 * file data by each stamp's size, and makes each piece to check its byte count.
 */
#include "request/ZipLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "http/BodyBudget.h"
#include "support/ZipReading.h"

namespace tolvex::request {
namespace {

using Kind = ZipLayout::Piece::Kind;

struct Item {
    std::string Name;
    std::uint64_t Size;  // a file of this size; kFolder: a folder
};
// All ones, a size no test file uses, marks an item as a folder for LaidOut.
constexpr std::uint64_t kFolder = ~std::uint64_t{0};
// The largest 32-bit value; the cases below show a size or offset of it or more taking ZIP64
// fields.
constexpr std::uint64_t k4G = 0xFFFFFFFF;

// What a reader finds of an entry in its local header and descriptor, and in its central
// header, given as the lengths the format gives them.
struct Expected {
    std::uint64_t Local;       // local header
    std::uint64_t Descriptor;  // 0: none
    std::uint64_t Central;
};

std::unique_ptr<ZipLayout> LaidOut(const std::vector<Item>& items) {
    auto held = std::make_unique<ZipLayout>(nullptr);
    ZipLayout& layout = *held;
    const std::size_t root = layout.AddRoot("/nie/ma/", "");
    std::uint64_t inode = 1;
    for (const Item& item : items) {
        if (item.Size == kFolder) {
            layout.AddFolder(item.Name, 0);
        } else {
            // Each file gets its own inode, counted from 1, and the same time, so entries differ
            // only by name and size.
            layout.AddFile(root, item.Name, ZipFileStamp{1, inode++, item.Size, 1'600'000'000'000'000'000});
        }
    }
    layout.Finish();
    for (std::size_t i = 0; i < layout.Count(); ++i) {
        if (!layout.CrcKnown(i)) {
            layout.SetCrc(i, 0x12345678);
        }
    }
    return held;
}

// The lengths of each entry's pieces and of the end records, found by walking the archive
// piece by piece as a body is read.
void ExpectPieces(ZipLayout& layout, const std::vector<Expected>& entries, std::uint64_t endLength) {
    std::uint64_t at = 0;
    std::string bytes;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipLayout::Piece local = layout.Locate(at);
        EXPECT_EQ(local.What, Kind::LocalHeader) << i;
        EXPECT_EQ(local.Length, entries[i].Local) << "local header of " << i;
        layout.MakePiece(local, bytes);
        EXPECT_EQ(bytes.size(), local.Length) << i;
        // File data is not a piece checked here: the walk steps over it by the size in the entry's
        // stamp.
        at += local.Length + layout.Stamp(i).Size;
        if (entries[i].Descriptor > 0) {
            const ZipLayout::Piece descriptor = layout.Locate(at);
            EXPECT_EQ(descriptor.What, Kind::Descriptor) << i;
            EXPECT_EQ(descriptor.Length, entries[i].Descriptor) << "descriptor of " << i;
            layout.MakePiece(descriptor, bytes);
            EXPECT_EQ(bytes.size(), descriptor.Length) << i;
            at += descriptor.Length;
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipLayout::Piece central = layout.Locate(at);
        EXPECT_EQ(central.What, Kind::CentralHeader) << i;
        EXPECT_EQ(central.Entry, i);
        EXPECT_EQ(central.Length, entries[i].Central) << "central header of " << i;
        layout.MakePiece(central, bytes);
        EXPECT_EQ(bytes.size(), central.Length) << i;
        at += central.Length;
    }
    const ZipLayout::Piece end = layout.Locate(at);
    EXPECT_EQ(end.What, Kind::End);
    EXPECT_EQ(end.Length, endLength);
    layout.MakePiece(end, bytes);
    EXPECT_EQ(bytes.size(), endLength);
    // The end records must close the archive exactly at Size, so no bytes lie unaccounted for
    // between pieces.
    EXPECT_EQ(at + endLength, layout.Size());
}

// Header lengths: 30 + name + 9 (time) locally, +20 with ZIP64 sizes; descriptors of 16 or,
// after ZIP64 sizes, 24 bytes; 46 + name + 9 centrally, + 4 and 8 for each ZIP64 value; end
// records of 22 bytes, 98 with the ZIP64 ones.
TEST(ZipLayout, LengthsAndZip64Thresholds) {
    struct Case {
        const char* What;
        std::vector<Item> Items;
        std::vector<Expected> Entries;
        std::uint64_t EndLength;
    };
    // Traced: ż, ó and ł take two UTF-8 bytes each, so "żółw.txt" is 11 bytes, giving 30+11+9=50
    // and 46+11+9=66; a folder's name gains a slash, so "pusty" counts 6. In the offset case, a
    // ends at 40+(k4G-10)+16 = k4G+46, so b's offset needs ZIP64 and its central header grows by
    // 4+8 to 68.
    const Case cases[] = {
        {"an empty folder", {}, {}, 22},
        {"one file", {{"a", 5}}, {{40, 16, 56}}, 22},
        {"an empty file and a folder", {{"pusty", kFolder}, {"pusty/a", 0}}, {{45, 0, 61}, {46, 16, 62}}, 22},
        {"a name beyond ASCII", {{"żółw.txt", 3}}, {{50, 16, 66}}, 22},
        {"a size just below 4 GiB: plain entry, but the directory starts beyond 4 GiB",
         {{"a", k4G - 1}},
         {{40, 16, 56}},
         98},
        {"a size of exactly 0xFFFFFFFF: ZIP64 sizes", {{"a", k4G}}, {{60, 24, 76}}, 98},
        {"an offset beyond 4 GiB: ZIP64 offset", {{"a", k4G - 10}, {"b", 1}}, {{40, 16, 56}, {40, 16, 68}}, 98},
        {"a file over 4 GiB at an offset beyond 4 GiB",
         {{"a", k4G + 1}, {"b", k4G + 1}},
         {{60, 24, 76}, {60, 24, 84}},
         98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        ExpectPieces(*LaidOut(c.Items), c.Entries, c.EndLength);
    }
}

TEST(ZipLayout, FlagsAndVersionsOfTheHeaders) {
    const std::unique_ptr<ZipLayout> held = LaidOut({{"plik.txt", 3}, {"żółw", kFolder}, {"duży.bin", k4G}});
    const ZipLayout& layout = *held;
    std::string bytes;
    struct Case {
        std::size_t Entry;
        std::uint64_t Flags;
        std::uint64_t Version;
    };
    // Bit 3 (0x0008) marks a data descriptor, which only files have here, and bit 11 (0x0800) a
    // UTF-8 name; version 45, needed for ZIP64, goes to the file of exactly 0xFFFFFFFF bytes.
    for (const Case& c : {Case{0, 0x0008, 20}, Case{1, 0x0800, 20}, Case{2, 0x0808, 45}}) {
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < c.Entry; ++i) {
            const ZipLayout::Piece local = layout.Locate(at);
            // Each earlier file is followed by a 16-byte descriptor and folders by none; the ZIP64
            // entry with its 24-byte descriptor is last, so it is never stepped over.
            at = local.Start + local.Length + layout.Stamp(i).Size + (layout.IsFile(i) ? 16 : 0);
        }
        layout.MakePiece(layout.Locate(at), bytes);
        const testing::ZipBytes header(bytes);
        EXPECT_EQ(header.U32(0), 0x04034b50u);
        EXPECT_EQ(header.U16(4), c.Version) << c.Entry;
        EXPECT_EQ(header.U16(6), c.Flags) << c.Entry;
        EXPECT_EQ(header.Text(30, header.U16(26)), layout.Name(c.Entry));
    }
    EXPECT_EQ(layout.Name(1), "żółw/");
}

TEST(ZipLayout, ManyEntriesNeedZip64EndRecords) {
    // 65535 is 0xFFFF, which a 16-bit count field can't hold as a real count, so one more folder
    // moves the archive to the 98-byte ZIP64 end records.
    for (const std::size_t count : {std::size_t{65534}, std::size_t{65535}}) {
        ZipLayout layout(nullptr);
        for (std::size_t i = 0; i < count; ++i) {
            layout.AddFolder("f" + std::to_string(i), 0);
        }
        layout.Finish();
        // Any offset inside the end records locates them, so the last byte is enough.
        const ZipLayout::Piece end = layout.Locate(layout.Size() - 1);
        EXPECT_EQ(end.Length, count < 65535 ? 22u : 98u) << count;
        std::string bytes;
        layout.MakePiece(end, bytes);
        const testing::ZipBytes records(bytes);
        // The 22-byte record ends the bytes and keeps its total entry count 10 bytes in, 12 from
        // the end, capped at 0xFFFF.
        EXPECT_EQ(records.U16(bytes.size() - 12), std::min<std::size_t>(count, 0xFFFF));
        if (count == 65535) {
            // The ZIP64 end record keeps the true count as 64 bits at offset 32.
            EXPECT_EQ(records.U64(32), count);
        }
    }
}

TEST(ZipLayout, ValidatorFollowsNamesSizesInodesAndTimes) {
    auto etag = [](std::string name, std::uint64_t size, std::uint64_t inode, std::int64_t ns) {
        ZipLayout layout(nullptr);
        layout.AddFile(layout.AddRoot("/x/", ""), name, ZipFileStamp{1, inode, size, ns});
        layout.Finish();
        return layout.ETag();
    };
    const std::string base = etag("a", 1, 2, 3);
    EXPECT_EQ(etag("a", 1, 2, 3), base);
    // Each call changes one of name, size, inode or time from the base, and each must change the
    // ETag, while equal input gives an equal one.
    for (const std::string& other : {etag("b", 1, 2, 3), etag("a", 9, 2, 3), etag("a", 1, 9, 3), etag("a", 1, 2, 9)}) {
        EXPECT_NE(other, base);
    }
}

// The bookkeeping is taken from the budget as it grows and given back with the layout; one
// that finds no room throws, the budget left as it was.
TEST(ZipLayout, BookkeepingWithinTheBudget) {
    auto budget = std::make_shared<http::BodyBudget>(64 * 1024);
    {
        ZipLayout layout(budget);
        layout.AddFolder("a", 0);
        // A single folder already takes some of the budget, but less than 8 KiB of the 64 KiB.
        EXPECT_GT(budget->InUse(), 0);
        EXPECT_LT(budget->InUse(), 8 * 1024);
    }
    // Destroying the layout gives back all it took.
    EXPECT_EQ(budget->InUse(), 0);
    {
        ZipLayout layout(budget);
        // 100000 folders with long names can't fit in 64 KiB, so AddFolder throws before the loop
        // ends.
        EXPECT_THROW(
            for (int i = 0; i < 100000; ++i) { layout.AddFolder("folder number " + std::to_string(i), 0); },
            NoRoomForArchive);
        // What the earlier folders took stays held until the layout is destroyed, and never more
        // than the capacity.
        EXPECT_LE(budget->InUse(), budget->Capacity());
    }
    EXPECT_EQ(budget->InUse(), 0);
}

}  // namespace
}  // namespace tolvex::request
