/*
 * Keeps CRC progress per file stamp under one mutex as a least-recently-used cache: known_ holds
 * each stamp's progress and its node in order_, so a hit moves to the front by splice and the back
 * is evicted.
 */
#include "request/CrcCache.h"

namespace tolvex::request {

CrcCache::CrcCache(std::size_t capacity) : capacity_(capacity) {}

std::size_t CrcCache::Hash::operator()(const ZipFileStamp& file) const {
    std::uint64_t h = file.Inode * 0x9E3779B97F4A7C15ULL;
    h ^= file.Device + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
    h ^= file.Size + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(file.ModifiedNs) + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
}

std::optional<CrcCache::Progress> CrcCache::Find(const ZipFileStamp& file) {
    const std::lock_guard hold(lock_);
    const auto found = known_.find(file);
    if (found == known_.end()) {
        return std::nullopt;
    }
    order_.splice(order_.begin(), order_, found->second.Place);
    return found->second.Value;
}

void CrcCache::Keep(const ZipFileStamp& file, Progress progress) {
    // Zero capacity or zero covered bytes store nothing, and return before the lock is taken.
    if (capacity_ == 0 || progress.Covered == 0) {
        return;
    }
    const std::lock_guard hold(lock_);
    if (const auto found = known_.find(file); found != known_.end()) {
        // A shorter prefix never replaces a longer one.
        if (progress.Covered > found->second.Value.Covered) {
            found->second.Value = progress;
        }
        order_.splice(order_.begin(), order_, found->second.Place);
        return;
    }
    // Evicting before inserting keeps at most capacity_ stamps.
    if (known_.size() >= capacity_) {
        known_.erase(order_.back());
        order_.pop_back();
    }
    order_.push_front(file);
    known_.emplace(file, Known{progress, order_.begin()});
}

}  // namespace tolvex::request
