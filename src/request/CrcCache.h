#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "request/ZipLayout.h"

namespace tolvex::request {

// The CRC-32s of files lately put into archives, so that a download resumed in the middle
// does not read again every file before the point it resumes at. Also the CRC of a file's
// first bytes, where a download broke off inside it. A few thousand files, the least lately
// used forgotten first; keyed by device, inode, size and modification time, so a changed file
// is never taken for the one it was. Thread-safe.
class CrcCache {
public:
    // The CRC-32 of a file's first Covered bytes (of all of them when Covered is its size).
    struct Progress {
        std::uint64_t Covered = 0;
        std::uint32_t Crc = 0;
    };

    explicit CrcCache(std::size_t capacity);

    std::optional<Progress> Find(const ZipFileStamp& file);
    // Keeps what covers more of the file than what is known of it already.
    void Keep(const ZipFileStamp& file, Progress progress);

private:
    struct Hash {
        std::size_t operator()(const ZipFileStamp& file) const;
    };
    using Order = std::list<ZipFileStamp>;  // the most lately used first
    struct Known {
        Progress Value;
        Order::iterator Place;
    };

    const std::size_t capacity_;
    std::mutex lock_;
    Order order_;
    std::unordered_map<ZipFileStamp, Known, Hash> known_;
};

}  // namespace tolvex::request
