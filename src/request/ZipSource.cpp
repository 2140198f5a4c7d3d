/*
 * Serves a folder archive's bytes at any offset, with the layout saying which piece holds each
 * offset. ReadAt copies header, descriptor and end pieces from bytes the layout builds, and reads
 * file data with pread from the entry's file, which is reopened by path and checked against its
 * stamp. The open file's CRC-32 is extended as its bytes pass in order. progress_ records how many
 * leading bytes the CRC covers. It is seeded from the layout or the CrcCache, and handed back to
 * the cache when another file is opened, when a file's CRC completes, and on destruction.
 */
#include "request/ZipSource.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/FileSystem.h"

namespace tolvex::request {
namespace {

// Large enough that a file is read in few system calls, small enough for many archives.
constexpr std::size_t kReadBlock = 256 * 1024;

// crc32_z continues a running CRC, so a zero-initialised progress_ (Crc 0, Covered 0) yields the
// CRC of the file's bytes from its start.
std::uint32_t Extend(std::uint32_t crc, const char* bytes, std::size_t count) {
    return static_cast<std::uint32_t>(::crc32_z(crc, reinterpret_cast<const Bytef*>(bytes), count));
}

}  // namespace

ZipSource::ZipSource(std::unique_ptr<ZipLayout> layout, std::shared_ptr<CrcCache> crcs)
    : layout_(std::move(layout)), crcs_(std::move(crcs)) {}

ZipSource::~ZipSource() { KeepProgress(); }

// Each turn copies up to the end of the current piece. Example: offset 100 in a piece starting at
// 90 of length 30, with count 50, copies min(50, 20) = 20 bytes, then moves to the next piece. At
// Size() it stops and returns fewer than count.
std::size_t ZipSource::ReadAt(std::uint64_t offset, char* target, std::size_t count) {
    using Kind = ZipLayout::Piece::Kind;
    std::size_t filled = 0;
    while (filled < count && offset < layout_->Size()) {
        const ZipLayout::Piece piece = layout_->Locate(offset);
        const std::uint64_t within = offset - piece.Start;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count - filled, piece.Length - within));
        if (piece.What == Kind::Data) {
            Open(piece.Entry);
            // The CRC must cover every byte before within first, or Pass below could not extend it
            // from these bytes.
            CatchUp(within);
            ReadFile(within, target + filled, n);
            Pass(within, target + filled, n);
        } else {
            if (piece.What == Kind::Descriptor || piece.What == Kind::CentralHeader) {
                // These pieces embed the CRC, so the whole file may be read here first, possibly
                // switching the open file away from the one being streamed.
                EnsureCrc(piece.Entry);
            }
            layout_->MakePiece(piece, piece_);
            std::memcpy(target + filled, piece_.data() + within, n);
        }
        filled += n;
        offset += n;
    }
    return filled;
}

void ZipSource::Open(std::size_t entry) {
    if (openEntry_ == entry) {
        return;
    }
    KeepProgress();
    // Cleared before opening, so a throw from OpenEntry or the stamp check leaves no entry marked
    // open and the destructor keeps nothing stale.
    openEntry_ = kNone;
    file_.Reset();
    const ZipFileStamp stamp = layout_->Stamp(entry);
    platform::OpenedEntry opened = platform::OpenEntry(layout_->DiskPath(entry));
    const ZipFileStamp now{opened.Device, opened.Inode, static_cast<std::uint64_t>(opened.Size), opened.ModifiedNs};
    // A same-sized replacement still differs in inode or modification time.
    if (!opened.IsFile() || now != stamp) {
        throw std::runtime_error("ZIP: a file changed or vanished since the archive was laid out");
    }
    ::posix_fadvise(opened.Fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    file_ = std::move(opened.Fd);
    openEntry_ = entry;
    progress_ = {};
    // A CRC the layout knows counts as the whole file covered. A cached progress that covers the
    // whole size also completes the layout's CRC.
    if (layout_->CrcKnown(entry)) {
        progress_ = {stamp.Size, layout_->Crc(entry)};
    } else if (std::optional<CrcCache::Progress> cached = crcs_ ? crcs_->Find(stamp) : std::nullopt) {
        progress_ = *cached;
        if (progress_.Covered == stamp.Size) {
            layout_->SetCrc(entry, progress_.Crc);
        }
    }
}

void ZipSource::ReadFile(std::uint64_t at, char* target, std::size_t count) {
    while (count > 0) {
        // Retries EINTR without moving. A zero return (the file is shorter than laid out) or an
        // error throws.
        const ssize_t n = ::pread(file_.Get(), target, count, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw std::runtime_error("ZIP: a file ended or failed while it was read");
        }
        target += n;
        at += static_cast<std::uint64_t>(n);
        count -= static_cast<std::size_t>(n);
    }
}

void ZipSource::Pass(std::uint64_t at, const char* bytes, std::size_t count) {
    const std::uint64_t size = layout_->Stamp(openEntry_).Size;
    // Skips when the CRC is already complete, when a gap lies before at, or when the range is
    // already covered. Example: Covered 300, at 256, count 100 gives skip 44, extends by 56 bytes,
    // and sets Covered to 356.
    if (progress_.Covered == size || progress_.Covered < at || progress_.Covered >= at + count) {
        return;
    }
    const std::size_t skip = static_cast<std::size_t>(progress_.Covered - at);
    progress_.Crc = Extend(progress_.Crc, bytes + skip, count - skip);
    progress_.Covered = at + count;
    if (progress_.Covered == size) {
        layout_->SetCrc(openEntry_, progress_.Crc);
        KeepProgress();
    }
}

// Reads in blocks from Covered up to at; each block starts exactly at Covered, so Pass always
// extends. Example: at 600 KiB from 0 reads 256, 256, then 88 KiB.
void ZipSource::CatchUp(std::uint64_t at) {
    if (progress_.Covered >= at) {
        return;
    }
    // Allocated on first need and kept for later catch-ups.
    block_.resize(kReadBlock);
    while (progress_.Covered < at) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(at - progress_.Covered, kReadBlock));
        ReadFile(progress_.Covered, block_.data(), n);
        Pass(progress_.Covered, block_.data(), n);
    }
}

void ZipSource::EnsureCrc(std::size_t entry) {
    if (layout_->CrcKnown(entry)) {
        return;
    }
    Open(entry);
    CatchUp(layout_->Stamp(entry).Size);
}

void ZipSource::KeepProgress() {
    // Runs when the open file is switched, when its CRC completes, and on destruction.
    if (crcs_ && openEntry_ != kNone) {
        crcs_->Keep(layout_->Stamp(openEntry_), progress_);
    }
}

}  // namespace tolvex::request
