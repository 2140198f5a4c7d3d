/*
 * Parses a finished ZIP archive as a strict reader would and records a test failure for each
 * inconsistency. ReadZip finds the end records and walks the central directory, checking each
 * entry against its local header, CRC-32 and data descriptor. ZipBytes gives it bounds-checked
 * little-endian reads, so a damaged archive yields zeros and failures, not reads out of range.
 */
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::testing {

// One entry of a ZIP as a strict reader finds it.
struct ZipEntryRead {
    std::string Name;
    std::uint16_t Flags = 0;
    std::uint16_t VersionNeeded = 0;
    std::uint32_t Crc = 0;
    // Uncompressed size; the compressed size must equal it, since only stored entries are
    // accepted.
    std::uint64_t Size = 0;
    // Where the entry's local header starts, counted from the start of the archive.
    std::uint64_t Offset = 0;
    std::string Data;
};

// The little-endian numbers of a ZIP, read with bounds checked (a read past the end gives 0
// and a test failure).
class ZipBytes {
public:
    explicit ZipBytes(std::string_view bytes) : bytes_(bytes) {}
    std::uint64_t Number(std::uint64_t at, int width) const {
        if (at + width > bytes_.size()) {
            ADD_FAILURE() << "read past the end at " << at;
            return 0;
        }
        std::uint64_t value = 0;
        // Most significant byte first, starting from the highest address: the bytes 34 12 at width
        // 2 give 0x1234.
        for (int i = width - 1; i >= 0; --i) {
            value = value << 8 | static_cast<unsigned char>(bytes_[at + i]);
        }
        return value;
    }
    std::uint64_t U16(std::uint64_t at) const { return Number(at, 2); }
    std::uint64_t U32(std::uint64_t at) const { return Number(at, 4); }
    std::uint64_t U64(std::uint64_t at) const { return Number(at, 8); }
    std::string_view Text(std::uint64_t at, std::uint64_t length) const {
        if (at + length > bytes_.size()) {
            ADD_FAILURE() << "text past the end at " << at;
            return {};
        }
        return bytes_.substr(at, length);
    }
    std::uint64_t Size() const { return bytes_.size(); }

private:
    std::string_view bytes_;
};

// The ZIP64 extended information field among extras: the values whose 32-bit fields hold
// 0xFFFFFFFF, in the format's order, replaced by their 64-bit values.
inline void ReadZip64Extra(const ZipBytes& zip, std::uint64_t at, std::uint64_t length,
                           std::vector<std::uint64_t*> wide) {
    for (std::uint64_t end = at + length; at + 4 <= end;) {
        const std::uint64_t id = zip.U16(at);
        const std::uint64_t size = zip.U16(at + 2);
        if (id == 0x0001) {
            std::uint64_t p = at + 4;
            for (std::uint64_t* value : wide) {
                // The wide list must be in the format's order: a saturated size followed by an
                // unsaturated offset consumes 8 bytes, not 16.
                if (*value == 0xFFFFFFFF) {
                    *value = zip.U64(p);
                    p += 8;
                }
            }
            EXPECT_EQ(p, at + 4 + size) << "ZIP64 field of another length";
        }
        // Each field is skipped by its declared size, whatever its id.
        at += 4 + size;
    }
}

// Every entry of a whole archive, read from its end records and central directory, each
// checked against its local header, its bytes (CRC-32) and its data descriptor.
inline std::vector<ZipEntryRead> ReadZip(std::string_view bytes) {
    const ZipBytes zip(bytes);
    std::vector<ZipEntryRead> entries;
    if (bytes.size() < 22) {
        ADD_FAILURE() << "no end record";
        return entries;
    }
    // The end record is looked for only in the last 22 bytes, which is its length without a
    // comment.
    const std::uint64_t end = bytes.size() - 22;
    EXPECT_EQ(zip.U32(end), 0x06054b50u);
    std::uint64_t count = zip.U16(end + 10);
    std::uint64_t centralLength = zip.U32(end + 12);
    std::uint64_t centralStart = zip.U32(end + 16);
    std::uint64_t centralEnd = end;
    // A 20-byte ZIP64 locator just before the end record must point 56 bytes further back, to the
    // ZIP64 end record. The 64-bit count, length and start in that record replace the 32-bit ones.
    if (end >= 20 && zip.U32(end - 20) == 0x07064b50) {
        const std::uint64_t zip64End = zip.U64(end - 12);
        EXPECT_EQ(zip64End, end - 20 - 56);
        EXPECT_EQ(zip.U32(zip64End), 0x06064b50u);
        count = zip.U64(zip64End + 32);
        centralLength = zip.U64(zip64End + 40);
        centralStart = zip.U64(zip64End + 48);
        centralEnd = zip64End;
    }
    EXPECT_EQ(centralStart + centralLength, centralEnd) << "the central directory does not end at the end records";
    std::uint64_t at = centralStart;
    // The centralEnd bound stops the walk if headers run past the directory; the count check at
    // the end then reports the shortfall.
    for (std::uint64_t i = 0; i < count && at < centralEnd; ++i) {
        ZipEntryRead entry;
        EXPECT_EQ(zip.U32(at), 0x02014b50u) << "central header " << i;
        entry.VersionNeeded = static_cast<std::uint16_t>(zip.U16(at + 6));
        entry.Flags = static_cast<std::uint16_t>(zip.U16(at + 8));
        // Only method 0 (stored) is accepted, so entry.Data is the raw bytes.
        EXPECT_EQ(zip.U16(at + 10), 0u) << "not stored";
        entry.Crc = static_cast<std::uint32_t>(zip.U32(at + 16));
        std::uint64_t compressed = zip.U32(at + 20);
        entry.Size = zip.U32(at + 24);
        const std::uint64_t nameLength = zip.U16(at + 28);
        const std::uint64_t extraLength = zip.U16(at + 30);
        const std::uint64_t commentLength = zip.U16(at + 32);
        entry.Offset = zip.U32(at + 42);
        entry.Name = std::string(zip.Text(at + 46, nameLength));
        // The central extra field may carry the size, compressed size and offset, in that order.
        ReadZip64Extra(zip, at + 46 + nameLength, extraLength, {&entry.Size, &compressed, &entry.Offset});
        EXPECT_EQ(compressed, entry.Size);
        at += 46 + nameLength + extraLength + commentLength;

        const std::uint64_t local = entry.Offset;
        EXPECT_EQ(zip.U32(local), 0x04034b50u) << entry.Name;
        EXPECT_EQ(zip.U16(local + 6), entry.Flags) << entry.Name;
        const std::uint64_t localNameLength = zip.U16(local + 26);
        const std::uint64_t localExtraLength = zip.U16(local + 28);
        EXPECT_EQ(zip.Text(local + 30, localNameLength), entry.Name);
        std::uint64_t localSize = zip.U32(local + 22);
        std::uint64_t localCompressed = zip.U32(local + 18);
        // Whether the local header used ZIP64 decides how wide the size fields of the data
        // descriptor are.
        const bool localZip64 = localSize == 0xFFFFFFFF;
        ReadZip64Extra(zip, local + 30 + localNameLength, localExtraLength, {&localSize, &localCompressed});
        EXPECT_EQ(localSize, entry.Size) << entry.Name;
        const std::uint64_t data = local + 30 + localNameLength + localExtraLength;
        entry.Data = std::string(zip.Text(data, entry.Size));
        EXPECT_EQ(crc32_z(0, reinterpret_cast<const Bytef*>(entry.Data.data()), entry.Data.size()), entry.Crc)
            << entry.Name;
        // Flag bit 3 marks a data descriptor after the data. With a ZIP64 local header its sizes
        // are 8 bytes wide, so the uncompressed size sits at 16 instead of 12.
        if (entry.Flags & 8) {
            const std::uint64_t descriptor = data + entry.Size;
            EXPECT_EQ(zip.U32(descriptor), 0x08074b50u) << entry.Name;
            EXPECT_EQ(zip.U32(descriptor + 4), entry.Crc) << entry.Name;
            EXPECT_EQ(localZip64 ? zip.U64(descriptor + 16) : zip.U32(descriptor + 12), entry.Size) << entry.Name;
        }
        entries.push_back(std::move(entry));
    }
    EXPECT_EQ(entries.size(), count);
    return entries;
}

}  // namespace tolvex::testing
