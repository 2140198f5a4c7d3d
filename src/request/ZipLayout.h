#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::http {
class BodyBudget;
}  // namespace tolvex::http

namespace tolvex::request {

// The bookkeeping of every folder archive in progress together (entry records and names):
// beyond it an archive is refused before its first byte.
inline constexpr std::int64_t kArchiveBudgetBytes = std::int64_t{64} << 20;

// An archive's bookkeeping found no room in the budget.
class NoRoomForArchive : public std::runtime_error {
public:
    NoRoomForArchive() : std::runtime_error("No room for the archive.") {}
};

// What a file was when the archive was laid out; it must be so still when its bytes are read.
struct ZipFileStamp {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    std::int64_t ModifiedNs = 0;  // since the epoch

    bool operator==(const ZipFileStamp&) const = default;
};

// Where every byte of a ZIP of stored entries lies, worked out from the names and sizes alone
// before its first byte: a local header per entry (sizes given, the CRC left to a data
// descriptor after a file's bytes, ZIP64 where a size needs it, the UTF-8 flag for names
// beyond ASCII), the central directory and the end records (ZIP64 where the count, a size or
// an offset needs it). The entries are fixed-size records with their names in one buffer, and
// their memory is taken from the budget shared by all archives in progress.
class ZipLayout {
public:
    // A stretch of the archive that is made in one way.
    struct Piece {
        enum class Kind { LocalHeader, Data, Descriptor, CentralHeader, End };
        Kind What = Kind::End;
        std::size_t Entry = 0;    // the entry it belongs to (not for End)
        std::uint64_t Start = 0;  // its offset in the archive
        std::uint64_t Length = 0;
    };

    // budget: where the bookkeeping's memory is taken from; nullptr: nowhere.
    explicit ZipLayout(std::shared_ptr<http::BodyBudget> budget);
    ~ZipLayout();
    ZipLayout(const ZipLayout&) = delete;
    ZipLayout& operator=(const ZipLayout&) = delete;

    // A folder whose files are read from diskPath (ending with a separator) and named below
    // namePrefix ("" or ending with "/"); returns its number for AddFile.
    std::size_t AddRoot(std::string diskPath, std::string namePrefix);
    // Entries, in the archive's order. name: relative, "/"-separated, with the root's prefix,
    // without a trailing "/". A name too long for the format is left out (false). Throws
    // NoRoomForArchive when the budget has no room for the entry.
    bool AddFolder(std::string_view name, std::int64_t modifiedNs);
    bool AddFile(std::size_t root, std::string_view name, const ZipFileStamp& stamp);
    // The offsets, the size and the validator; no entry is added after it.
    void Finish();

    std::uint64_t Size() const { return size_; }
    // A strong validator of the archive's content: changes with any entry's name, size,
    // inode or modification time.
    const std::string& ETag() const { return etag_; }
    std::size_t Count() const { return entries_.size(); }
    std::string_view Name(std::size_t entry) const;  // folders with their "/"
    bool IsFile(std::size_t entry) const;
    ZipFileStamp Stamp(std::size_t entry) const;
    // Where the file of an entry lies on disk.
    std::string DiskPath(std::size_t entry) const;

    // The entry's CRC-32 once known; the descriptor and the central directory need it.
    bool CrcKnown(std::size_t entry) const;
    std::uint32_t Crc(std::size_t entry) const;
    void SetCrc(std::size_t entry, std::uint32_t crc);

    // The piece holding offset (below Size()). Fastest for offsets that follow each other.
    Piece Locate(std::uint64_t offset) const;
    // The bytes of a piece other than Data into out (replacing what it held). A descriptor
    // or central header needs its entry's CRC known.
    void MakePiece(const Piece& piece, std::string& out) const;

private:
    struct Entry {
        std::uint64_t Size;
        std::uint64_t Offset;  // of its local header
        std::uint64_t Inode;
        std::int64_t ModifiedNs;
        std::uint32_t NameAt;
        std::uint32_t Crc;
        std::uint16_t NameLength;
        std::uint16_t Root;
        std::uint16_t Device;  // in devices_
        std::uint8_t Flags;
    };
    struct Root {
        std::string DiskPath;
        std::size_t PrefixLength;
    };

    bool Add(std::string_view name, bool folder, std::size_t root, const ZipFileStamp& stamp);
    // Takes room for the vectors to hold one more entry of nameLength bytes.
    void MakeRoom(std::size_t nameLength);
    // Moves items into a buffer of capacity.
    template <typename T>
    void Reallocate(std::vector<T>& items, std::size_t capacity);
    // Takes bytes from the budget (gives them back when negative); throws NoRoomForArchive.
    void Take(std::int64_t bytes);
    std::uint64_t LocalHeaderLength(const Entry& entry) const;
    std::uint64_t DescriptorLength(const Entry& entry) const;
    std::uint64_t CentralHeaderLength(const Entry& entry) const;
    std::uint64_t EndLength() const;
    bool NeedsZip64End() const;
    void MakeLocalHeader(const Entry& entry, std::string& out) const;
    void MakeDescriptor(const Entry& entry, std::string& out) const;
    void MakeCentralHeader(const Entry& entry, std::string& out) const;
    void MakeEnd(std::string& out) const;

    std::shared_ptr<http::BodyBudget> budget_;
    std::int64_t taken_ = 0;
    std::vector<Entry> entries_;
    std::vector<char> names_;
    std::vector<Root> roots_;
    std::vector<std::uint64_t> devices_;
    std::uint64_t centralStart_ = 0;
    std::uint64_t centralLength_ = 0;
    std::uint64_t size_ = 0;
    std::string etag_;
    // The central header last located: the next is found from there.
    mutable std::size_t centralCursor_ = 0;
    mutable std::uint64_t centralCursorStart_ = 0;
};

}  // namespace tolvex::request
