#include "platform/FolderListingCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace tolvex::platform {

namespace {

std::int64_t Nanoseconds(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

}  // namespace

FolderListingCache::FolderListingCache(std::chrono::milliseconds maxAge, std::size_t maxFolders)
    : maxAge_(maxAge), maxFolders_(std::max<std::size_t>(maxFolders, 1)) {}

FolderListingCache::Listing FolderListingCache::List(std::string_view diskPath) {
    const auto now = std::chrono::steady_clock::now();
    std::optional<Stamp> stamp;
    if (diskPath.find('\0') == std::string_view::npos) {
        struct stat st {};
        if (::stat(NativePath(diskPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            stamp = Stamp{st.st_dev, st.st_ino, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
        }
    }
    if (!stamp) {
        return std::make_shared<const std::vector<FolderEntry>>();
    }

    bool refreshing = false;
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(diskPath);
        if (it != entries_.end() && it->second.FolderStamp == *stamp) {
            Entry& entry = it->second;
            if (now - entry.ListedAt < maxAge_ || entry.Refreshing) {
                return entry.Entries;
            }
            entry.Refreshing = refreshing = true;
        }
    }

    // Listed outside the lock: other folders' readers must not wait for this one.
    Listing listing;
    try {
        listing = std::make_shared<const std::vector<FolderEntry>>(ListFolder(diskPath));
    } catch (...) {
        if (refreshing) {
            std::lock_guard lock(mutex_);
            if (const auto it = entries_.find(diskPath); it != entries_.end()) {
                it->second.Refreshing = false;
            }
        }
        throw;
    }
    if (maxAge_.count() > 0) {
        Store(diskPath, *stamp, now, listing);
    }
    return listing;
}

void FolderListingCache::Store(std::string_view diskPath, const Stamp& stamp,
                               std::chrono::steady_clock::time_point now, Listing listing) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(diskPath);
    if (it == entries_.end()) {
        if (entries_.size() >= maxFolders_) {
            const auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
                return a.second.ListedAt < b.second.ListedAt;
            });
            entries_.erase(oldest);
        }
        it = entries_.emplace(std::string(diskPath), Entry{}).first;
    }
    it->second = Entry{stamp, now, std::move(listing)};
}

}  // namespace tolvex::platform
