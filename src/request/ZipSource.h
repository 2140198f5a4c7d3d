#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "http/BodySource.h"
#include "platform/UniqueFd.h"
#include "request/CrcCache.h"
#include "request/ZipLayout.h"

namespace tolvex::request {

// A folder's ZIP as a body: its bytes made at any offset from its layout, the files read as
// they are reached. Each file is opened again by its path and must still be the one laid out
// (device, inode, size, modification time), else the body cannot be made and ReadAt throws.
// A file's CRC-32 is worked out from the bytes as they pass; one that starts before the offset
// asked for is read from where the cache leaves off. One file is open at a time.
class ZipSource : public http::BodySource {
public:
    ZipSource(std::unique_ptr<ZipLayout> layout, std::shared_ptr<CrcCache> crcs);
    // What is known of the CRC of the file being read goes to the cache, for a resumed download.
    ~ZipSource() override;

    std::uint64_t Size() const override { return layout_->Size(); }
    std::size_t ReadAt(std::uint64_t offset, char* target, std::size_t count) override;

    const ZipLayout& Layout() const { return *layout_; }

private:
    // Opens the entry's file, unless it is the one open; takes what the cache knows of its CRC.
    void Open(std::size_t entry);
    // Reads count bytes of the open file from at, all of them, else throws.
    void ReadFile(std::uint64_t at, char* target, std::size_t count);
    // The bytes [at, at + count) of the open file pass: the CRC takes what it has not yet.
    void Pass(std::uint64_t at, const char* bytes, std::size_t count);
    // Brings the CRC of the open file up to its byte at (reading what it has not seen).
    void CatchUp(std::uint64_t at);
    // The entry's CRC, reading its file where it is not known.
    void EnsureCrc(std::size_t entry);
    // Gives what is known of the open file's CRC to the cache.
    void KeepProgress();

    std::unique_ptr<ZipLayout> layout_;
    std::shared_ptr<CrcCache> crcs_;
    std::string piece_;
    std::vector<char> block_;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::size_t openEntry_ = kNone;
    platform::UniqueFd file_;
    CrcCache::Progress progress_;  // of the open file
};

}  // namespace tolvex::request
