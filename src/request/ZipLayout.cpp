/*
 * Lays out a stored, uncompressed ZIP of disk files without reading them, so that any byte range
 * can be produced on demand. Entries are added with AddRoot, AddFolder and AddFile. Finish then
 * fixes every offset, the total size and a validator. After that, Locate maps an archive offset to
 * the piece holding it and MakePiece writes that piece's bytes; file content is left to the
 * caller, which DiskPath and Stamp locate. Every buffer growth is charged to a shared byte budget,
 * which is returned when the layout is destroyed.
 */
#include "request/ZipLayout.h"

#include <openssl/evp.h>

#include <algorithm>
#include <ctime>

#include "http/BodyBudget.h"

namespace tolvex::request {
namespace {

// Record signatures of the ZIP format, each the first four bytes of its record.
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;

// Fixed byte sizes of the format's records, before any name or extra field.
constexpr std::uint64_t kLocalFixed = 30;
constexpr std::uint64_t kCentralFixed = 46;
constexpr std::uint64_t kZip64EndLength = 56;
constexpr std::uint64_t kZip64LocatorLength = 20;
constexpr std::uint64_t kEndFixed = 22;
// The extended timestamp (modification time in UTC), in local and central headers alike.
constexpr std::uint64_t kTimestampExtra = 9;

// A 32-bit field holding this says "see the ZIP64 field"; so a value of exactly this goes
// there too.
constexpr std::uint64_t kMax32 = 0xFFFFFFFF;
// Name lengths and the end record's entry counts must fit in 16 bits.
constexpr std::uint64_t kMax16 = 0xFFFF;

// The format's general-purpose flags: bit 3 says a data descriptor follows the data, and bit 11
// says the name is UTF-8.
constexpr std::uint16_t kFlagDescriptor = 1 << 3;
constexpr std::uint16_t kFlagUtf8 = 1 << 11;
// Version needed to extract: 2.0 for plain entries, 4.5 when ZIP64 fields are used.
constexpr std::uint16_t kVersionPlain = 20;
constexpr std::uint16_t kVersionZip64 = 45;
// Host byte 3 makes the external attributes Unix modes in their upper 16 bits; 0x10 is the MS-DOS
// directory bit.
constexpr std::uint16_t kMadeByUnix = (3 << 8) | kVersionZip64;
constexpr std::uint32_t kFileAttributes = 0100644u << 16;
constexpr std::uint32_t kFolderAttributes = (040755u << 16) | 0x10;

constexpr std::uint8_t kEntryFolder = 1;
constexpr std::uint8_t kEntryCrcKnown = 2;
constexpr std::uint8_t kEntryUtf8 = 4;

void Put16(std::string& out, std::uint64_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint64_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, (value >> 16) & 0xFFFF);
}
void Put64(std::string& out, std::uint64_t value) {
    Put32(out, value & kMax32);
    Put32(out, value >> 32);
}
// The value, or the mark that it lies in the ZIP64 field.
std::uint64_t Or32Mark(std::uint64_t value) { return value >= kMax32 ? kMax32 : value; }

// Floor division, so times before the epoch round down: -1 ns gives -1 s, not 0.
std::int64_t Seconds(std::int64_t ns) { return ns >= 0 ? ns / 1'000'000'000 : (ns + 1) / 1'000'000'000 - 1; }

// The MS-DOS time and date in local time (the format's own), kept within 1980-2107.
std::uint32_t DosDateTime(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A failed conversion, or a year before 1980, gets the earliest time the format holds.
    if (::localtime_r(&time, &local) == nullptr || local.tm_year < 80) {
        return (1 << 5 | 1) << 16;  // 1980-01-01 00:00:00
    }
    // Past 2107, the latest time it holds; seconds are stored halved, so 29 means 58.
    if (local.tm_year > 207) {
        return ((127u << 9 | 12 << 5 | 31) << 16) | (23 << 11 | 59 << 5 | 29);
    }
    // Date word: years since 1980 in bits 9-15, month in 5-8, day in 0-4. Clock word: hour in
    // 11-15, minute in 5-10, halved seconds in 0-4.
    const auto date = static_cast<std::uint32_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    const auto clock = static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    return date << 16 | clock;
}

// The extended timestamp's 32-bit time, held within its range.
std::uint32_t UnixTime32(std::int64_t seconds) {
    // Clamped to the signed 32-bit range, then stored as its two's-complement bits, so earlier
    // times read back negative.
    return static_cast<std::uint32_t>(
        static_cast<std::int32_t>(std::clamp<std::int64_t>(seconds, INT32_MIN, INT32_MAX)));
}

// The 9 bytes of kTimestampExtra: id, a data length of 5, a flags byte and the 32-bit time.
void PutTimestampExtra(std::string& out, std::int64_t seconds) {
    Put16(out, 0x5455);
    Put16(out, 5);
    out.push_back(1);  // the modification time follows
    Put32(out, UnixTime32(seconds));
}

std::string Hex(const unsigned char* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 15]);
    }
    return text;
}

}  // namespace

// A null budget is allowed; Take then charges nothing.
ZipLayout::ZipLayout(std::shared_ptr<http::BodyBudget> budget) : budget_(std::move(budget)) {}

// Gives back all that this layout still holds of the budget, including the buffers kept after
// Finish.
ZipLayout::~ZipLayout() {
    if (budget_ && taken_ > 0) {
        budget_->Release(taken_);
    }
}

// Only the prefix length is kept: DiskPath swaps that many leading bytes of an entry's name for
// diskPath, so names under this root must start with namePrefix.
std::size_t ZipLayout::AddRoot(std::string diskPath, std::string namePrefix) {
    roots_.push_back(Root{std::move(diskPath), namePrefix.size()});
    return roots_.size() - 1;
}

bool ZipLayout::AddFolder(std::string_view name, std::int64_t modifiedNs) {
    return Add(name, true, 0, ZipFileStamp{0, 0, 0, modifiedNs});
}

bool ZipLayout::AddFile(std::size_t root, std::string_view name, const ZipFileStamp& stamp) {
    return Add(name, false, root, stamp);
}

// Returns false, with nothing added, for an empty name or one whose length (a folder's trailing
// "/" included) exceeds the 16-bit field; a lack of room throws NoRoomForArchive instead.
bool ZipLayout::Add(std::string_view name, bool folder, std::size_t root, const ZipFileStamp& stamp) {
    const std::size_t nameLength = name.size() + (folder ? 1 : 0);
    if (name.empty() || nameLength > kMax16) {
        return false;
    }
    MakeRoom(nameLength);
    // Each device is kept once in devices_; the entry holds only its 16-bit index.
    std::size_t device = std::find(devices_.begin(), devices_.end(), stamp.Device) - devices_.begin();
    if (device == devices_.size()) {
        devices_.push_back(stamp.Device);
    }
    Entry entry{};
    entry.Size = folder ? 0 : stamp.Size;
    entry.Inode = stamp.Inode;
    entry.ModifiedNs = stamp.ModifiedNs;
    entry.NameAt = static_cast<std::uint32_t>(names_.size());
    entry.NameLength = static_cast<std::uint16_t>(nameLength);
    entry.Root = static_cast<std::uint16_t>(root);
    entry.Device = static_cast<std::uint16_t>(device);
    // The CRC of a folder or an empty file is 0.
    entry.Flags = folder ? kEntryFolder | kEntryCrcKnown : entry.Size == 0 ? kEntryCrcKnown : 0;
    // Any byte of 0x80 or above marks the name as UTF-8, which sets flag bit 11 in both headers.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        entry.Flags |= kEntryUtf8;
    }
    names_.insert(names_.end(), name.begin(), name.end());
    if (folder) {
        names_.push_back('/');
    }
    entries_.push_back(entry);
    return true;
}

// The entry array doubles (64 at least); the name buffer grows to the largest of 1024, double its
// capacity and what is needed. Then the 16-bit device and root indexes and the 32-bit name offset
// are checked.
void ZipLayout::MakeRoom(std::size_t nameLength) {
    if (entries_.size() == entries_.capacity()) {
        Reallocate(entries_, std::max<std::size_t>(64, entries_.capacity() * 2));
    }
    if (names_.size() + nameLength > names_.capacity()) {
        Reallocate(names_, std::max<std::size_t>({1024, names_.capacity() * 2, names_.size() + nameLength}));
    }
    if (devices_.size() >= kMax16 || roots_.size() > kMax16 || names_.size() + nameLength > kMax32) {
        throw NoRoomForArchive();
    }
}

template <typename T>
void ZipLayout::Reallocate(std::vector<T>& items, std::size_t capacity) {
    // By hand, so that what is taken from the budget is what is held: the old and the new
    // buffer both while one is copied into the other.
    const auto before = static_cast<std::int64_t>(items.capacity() * sizeof(T));
    // Taken before anything moves, so a refused budget throws with items and taken_ unchanged.
    Take(static_cast<std::int64_t>(capacity * sizeof(T)));
    std::vector<T> moved;
    moved.reserve(capacity);
    moved.assign(items.begin(), items.end());
    items.swap(moved);
    // The old buffer is freed, then its bytes are returned: growing 64 entries to 128 takes 128
    // entries' worth and gives back 64's.
    moved = {};
    Take(-before);
}

// Negative bytes are given back; taken_ keeps the net total for the destructor.
void ZipLayout::Take(std::int64_t bytes) {
    if (!budget_ || bytes == 0) {
        return;
    }
    if (bytes < 0) {
        budget_->Release(-bytes);
    } else if (!budget_->Reserve(bytes, 0)) {
        throw NoRoomForArchive();
    }
    taken_ += bytes;
}

void ZipLayout::Finish() {
    // Kept as long as the download lasts: no room to spare.
    Reallocate(entries_, entries_.size());
    Reallocate(names_, names_.size());
    // Offsets come first: a central header's length depends on whether its entry's offset is wide,
    // and EndLength depends on centralStart_ and centralLength_. For example, a 5-byte name and
    // 100 bytes of data take 44 + 100 + 16 bytes, so the next entry starts at 160.
    std::uint64_t at = 0;
    for (Entry& entry : entries_) {
        entry.Offset = at;
        at += LocalHeaderLength(entry) + entry.Size + DescriptorLength(entry);
    }
    centralStart_ = at;
    centralLength_ = 0;
    for (const Entry& entry : entries_) {
        centralLength_ += CentralHeaderLength(entry);
    }
    size_ = centralStart_ + centralLength_ + EndLength();
    centralCursor_ = 0;
    centralCursorStart_ = centralStart_;

    // The validator: everything that makes the archive's bytes, but for the files' content,
    // which the inodes and modification times stand for.
    EVP_MD_CTX* hash = EVP_MD_CTX_new();
    EVP_DigestInit_ex(hash, EVP_sha256(), nullptr);
    for (const Entry& entry : entries_) {
        // Hashed as raw host-order bytes; of the flags, only the folder bit goes in.
        const std::uint64_t fields[] = {entry.Size,
                                        entry.Inode,
                                        static_cast<std::uint64_t>(entry.ModifiedNs),
                                        devices_[entry.Device],
                                        std::uint64_t{entry.Flags} & kEntryFolder,
                                        entry.NameLength};
        EVP_DigestUpdate(hash, fields, sizeof fields);
        EVP_DigestUpdate(hash, names_.data() + entry.NameAt, entry.NameLength);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(hash, digest, &length);
    EVP_MD_CTX_free(hash);
    // The digest's first 16 bytes, as 32 hex digits in quotes.
    etag_ = "\"zip-" + Hex(digest, std::min(length, 16u)) + "\"";
}

std::string_view ZipLayout::Name(std::size_t entry) const {
    const Entry& e = entries_[entry];
    return std::string_view(names_.data() + e.NameAt, e.NameLength);
}

bool ZipLayout::IsFile(std::size_t entry) const { return (entries_[entry].Flags & kEntryFolder) == 0; }

ZipFileStamp ZipLayout::Stamp(std::size_t entry) const {
    const Entry& e = entries_[entry];
    return ZipFileStamp{devices_[e.Device], e.Inode, e.Size, e.ModifiedNs};
}

std::string ZipLayout::DiskPath(std::size_t entry) const {
    const Root& root = roots_[entries_[entry].Root];
    // For example, root "/srv/a/" with prefix "music/" turns "music/x.mp3" into "/srv/a/x.mp3".
    return root.DiskPath + std::string(Name(entry).substr(root.PrefixLength));
}

bool ZipLayout::CrcKnown(std::size_t entry) const { return (entries_[entry].Flags & kEntryCrcKnown) != 0; }

std::uint32_t ZipLayout::Crc(std::size_t entry) const { return entries_[entry].Crc; }

// The descriptor and central header write Crc as it stands, so a file whose CrcKnown is false
// needs this call first.
void ZipLayout::SetCrc(std::size_t entry, std::uint32_t crc) {
    entries_[entry].Crc = crc;
    entries_[entry].Flags |= kEntryCrcKnown;
}

std::uint64_t ZipLayout::LocalHeaderLength(const Entry& entry) const {
    // ZIP64 adds 20 bytes (id, length and two 64-bit sizes) once the size reaches the mark.
    return kLocalFixed + entry.NameLength + kTimestampExtra + (entry.Size >= kMax32 ? 20 : 0);
}

std::uint64_t ZipLayout::DescriptorLength(const Entry& entry) const {
    if (entry.Flags & kEntryFolder) {
        return 0;
    }
    // Signature and CRC, then both sizes in 4 or 8 bytes each.
    return entry.Size >= kMax32 ? 24 : 16;
}

std::uint64_t ZipLayout::CentralHeaderLength(const Entry& entry) const {
    // wide counts the 64-bit values in the ZIP64 field: two for a wide size and one for a wide
    // offset, each 8 bytes after a 4-byte header.
    const int wide = (entry.Size >= kMax32 ? 2 : 0) + (entry.Offset >= kMax32 ? 1 : 0);
    return kCentralFixed + entry.NameLength + kTimestampExtra + (wide > 0 ? 4 + 8 * wide : 0);
}

bool ZipLayout::NeedsZip64End() const {
    // Needed when the entry count, or the central directory's length or start, reaches its field's
    // mark.
    return entries_.size() >= kMax16 || centralLength_ >= kMax32 || centralStart_ >= kMax32;
}

std::uint64_t ZipLayout::EndLength() const {
    return kEndFixed + (NeedsZip64End() ? kZip64EndLength + kZip64LocatorLength : 0);
}

ZipLayout::Piece ZipLayout::Locate(std::uint64_t offset) const {
    using Kind = Piece::Kind;
    if (offset < centralStart_) {
        // The last entry starting at or before offset holds it. For example, with entries at 0 and
        // 160, and the first having a 44-byte header and 100 bytes of data, offset 150 falls in
        // that entry's descriptor, which starts at 144.
        const auto after = std::upper_bound(entries_.begin(), entries_.end(), offset,
                                            [](std::uint64_t at, const Entry& e) { return at < e.Offset; });
        const std::size_t i = static_cast<std::size_t>(after - entries_.begin()) - 1;
        const Entry& entry = entries_[i];
        const std::uint64_t header = LocalHeaderLength(entry);
        const std::uint64_t data = entry.Offset + header;
        if (offset < data) {
            return Piece{Kind::LocalHeader, i, entry.Offset, header};
        }
        if (offset < data + entry.Size) {
            return Piece{Kind::Data, i, data, entry.Size};
        }
        return Piece{Kind::Descriptor, i, data + entry.Size, DescriptorLength(entry)};
    }
    // Anything past the central directory belongs to the end records; their Entry index is unused.
    if (offset >= centralStart_ + centralLength_) {
        return Piece{Kind::End, 0, centralStart_ + centralLength_, EndLength()};
    }
    // The cursor walks forward from the last header found, so sequential reads cost little; an
    // offset behind it restarts at the first header.
    if (offset < centralCursorStart_) {
        centralCursor_ = 0;
        centralCursorStart_ = centralStart_;
    }
    for (;;) {
        const std::uint64_t length = CentralHeaderLength(entries_[centralCursor_]);
        if (offset < centralCursorStart_ + length) {
            return Piece{Kind::CentralHeader, centralCursor_, centralCursorStart_, length};
        }
        centralCursorStart_ += length;
        ++centralCursor_;
    }
}

// A Data piece yields no bytes, since its content is the file's own.
void ZipLayout::MakePiece(const Piece& piece, std::string& out) const {
    out.clear();
    switch (piece.What) {
        case Piece::Kind::LocalHeader: MakeLocalHeader(entries_[piece.Entry], out); break;
        case Piece::Kind::Descriptor: MakeDescriptor(entries_[piece.Entry], out); break;
        case Piece::Kind::CentralHeader: MakeCentralHeader(entries_[piece.Entry], out); break;
        case Piece::Kind::End: MakeEnd(out); break;
        case Piece::Kind::Data: break;
    }
}

void ZipLayout::MakeLocalHeader(const Entry& entry, std::string& out) const {
    const bool folder = entry.Flags & kEntryFolder;
    const bool wide = entry.Size >= kMax32;
    const std::uint32_t when = DosDateTime(Seconds(entry.ModifiedNs));
    Put32(out, kLocalSignature);
    Put16(out, wide ? kVersionZip64 : kVersionPlain);
    Put16(out, (folder ? 0 : kFlagDescriptor) | (entry.Flags & kEntryUtf8 ? kFlagUtf8 : 0));
    Put16(out, 0);  // stored
    Put16(out, when & 0xFFFF);
    Put16(out, when >> 16);
    // The CRC follows the bytes in the descriptor; the sizes are known, and a reader that
    // goes through the archive from its start finds the entry's end by them.
    Put32(out, 0);
    Put32(out, Or32Mark(entry.Size));
    Put32(out, Or32Mark(entry.Size));
    Put16(out, entry.NameLength);
    Put16(out, kTimestampExtra + (wide ? 20 : 0));
    out.append(names_.data() + entry.NameAt, entry.NameLength);
    if (wide) {
        Put16(out, 0x0001);
        Put16(out, 16);
        Put64(out, entry.Size);
        Put64(out, entry.Size);
    }
    PutTimestampExtra(out, Seconds(entry.ModifiedNs));
}

void ZipLayout::MakeDescriptor(const Entry& entry, std::string& out) const {
    Put32(out, kDescriptorSignature);
    Put32(out, entry.Crc);
    if (entry.Size >= kMax32) {
        Put64(out, entry.Size);
        Put64(out, entry.Size);
    } else {
        Put32(out, entry.Size);
        Put32(out, entry.Size);
    }
}

// Like the local header, but with the real CRC, the Unix attributes and the entry's offset; the
// ZIP64 field holds only the marked values, sizes before offset.
void ZipLayout::MakeCentralHeader(const Entry& entry, std::string& out) const {
    const bool folder = entry.Flags & kEntryFolder;
    const bool wideSize = entry.Size >= kMax32;
    const bool wideOffset = entry.Offset >= kMax32;
    const int wide = (wideSize ? 2 : 0) + (wideOffset ? 1 : 0);
    const std::uint32_t when = DosDateTime(Seconds(entry.ModifiedNs));
    Put32(out, kCentralSignature);
    Put16(out, kMadeByUnix);
    Put16(out, wide > 0 ? kVersionZip64 : kVersionPlain);
    Put16(out, (folder ? 0 : kFlagDescriptor) | (entry.Flags & kEntryUtf8 ? kFlagUtf8 : 0));
    Put16(out, 0);
    Put16(out, when & 0xFFFF);
    Put16(out, when >> 16);
    Put32(out, entry.Crc);
    Put32(out, Or32Mark(entry.Size));
    Put32(out, Or32Mark(entry.Size));
    Put16(out, entry.NameLength);
    Put16(out, kTimestampExtra + (wide > 0 ? 4 + 8 * wide : 0));
    Put16(out, 0);  // no comment
    Put16(out, 0);  // disk
    Put16(out, 0);  // internal attributes
    Put32(out, folder ? kFolderAttributes : kFileAttributes);
    Put32(out, Or32Mark(entry.Offset));
    out.append(names_.data() + entry.NameAt, entry.NameLength);
    if (wide > 0) {
        Put16(out, 0x0001);
        Put16(out, 8 * wide);
        if (wideSize) {
            Put64(out, entry.Size);
            Put64(out, entry.Size);
        }
        if (wideOffset) {
            Put64(out, entry.Offset);
        }
    }
    PutTimestampExtra(out, Seconds(entry.ModifiedNs));
}

// Preceded by the ZIP64 end record and its locator when NeedsZip64End; the classic record carries
// marks where values do not fit.
void ZipLayout::MakeEnd(std::string& out) const {
    const std::uint64_t count = entries_.size();
    if (NeedsZip64End()) {
        const std::uint64_t zip64End = centralStart_ + centralLength_;
        Put32(out, kZip64EndSignature);
        // The record's size, without its signature and this length field.
        Put64(out, kZip64EndLength - 12);
        Put16(out, kMadeByUnix);
        Put16(out, kVersionZip64);
        Put32(out, 0);
        Put32(out, 0);
        Put64(out, count);
        Put64(out, count);
        Put64(out, centralLength_);
        Put64(out, centralStart_);
        // Locator: disk 0, the offset of the ZIP64 end record just after the central directory,
        // and one disk in all.
        Put32(out, kZip64LocatorSignature);
        Put32(out, 0);
        Put64(out, zip64End);
        Put32(out, 1);
    }
    Put32(out, kEndSignature);
    Put16(out, 0);
    Put16(out, 0);
    // Counts of 65535 or more become the mark.
    Put16(out, std::min(count, kMax16));
    Put16(out, std::min(count, kMax16));
    Put32(out, Or32Mark(centralLength_));
    Put32(out, Or32Mark(centralStart_));
    Put16(out, 0);
}

}  // namespace tolvex::request
