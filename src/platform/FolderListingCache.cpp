/*
 * Caches folder listings keyed by device and inode. List compares the opened folder's stamp under
 * the mutex. A matching, young entry is returned, and so is a matching aged one while another
 * caller has marked it Refreshing. Otherwise the folder is listed and arranged outside the lock,
 * then stored, evicting the entry listed longest ago when the map is full.
 */
#include "platform/FolderListingCache.h"

#include <algorithm>

namespace tolvex::platform {

FolderListingCache::FolderListingCache(std::chrono::milliseconds maxAge, std::size_t maxFolders, Arrange arrange)
    : maxAge_(maxAge), maxFolders_(std::max<std::size_t>(maxFolders, 1)), arrange_(std::move(arrange)) {}

FolderListingCache::Listing FolderListingCache::List(std::string_view diskPath) { return List(OpenEntry(diskPath)); }

FolderListingCache::Listing FolderListingCache::List(const OpenedEntry& folder) {
    const auto now = std::chrono::steady_clock::now();
    if (!folder.IsFolder()) {
        // Anything that is not a folder gets a fresh empty listing that is never cached.
        return std::make_shared<const std::vector<FolderEntry>>();
    }
    const Key key{folder.Device, folder.Inode};
    const Stamp stamp{folder.Device, folder.Inode, folder.ModifiedNs, folder.ChangedNs};

    bool refreshing = false;
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.find(key);
        // A stamp mismatch means the folder changed: the cached entry is ignored, the folder is
        // listed anew, and Store overwrites the entry.
        if (it != entries_.end() && it->second.FolderStamp == stamp) {
            Entry& entry = it->second;
            if (now - entry.ListedAt < maxAge_ || entry.Refreshing) {
                return entry.Entries;
            }
            // Only the first caller to find the aged entry sets Refreshing; callers after it
            // return the old listing.
            entry.Refreshing = refreshing = true;
        }
    }

    // Listed outside the lock: other folders' readers must not wait for this one.
    Listing listing;
    try {
        std::vector<FolderEntry> entries = ListFolder(folder);
        if (arrange_) {
            arrange_(entries);
        }
        listing = std::make_shared<const std::vector<FolderEntry>>(std::move(entries));
    } catch (...) {
        // The flag is cleared on failure so a later caller tries again.
        if (refreshing) {
            std::lock_guard lock(mutex_);
            if (const auto it = entries_.find(key); it != entries_.end()) {
                it->second.Refreshing = false;
            }
        }
        throw;
    }
    // A maxAge of zero or less stores nothing, so every call lists anew.
    if (maxAge_.count() > 0) {
        Store(key, stamp, now, listing);
    }
    return listing;
}

void FolderListingCache::Store(const Key& key, const Stamp& stamp, std::chrono::steady_clock::time_point now,
                               Listing listing) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        if (entries_.size() >= maxFolders_) {
            const auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
                return a.second.ListedAt < b.second.ListedAt;
            });
            entries_.erase(oldest);
        }
        it = entries_.emplace(key, Entry{}).first;
    }
    // Assigning a new Entry also clears Refreshing.
    it->second = Entry{stamp, now, std::move(listing)};
}

}  // namespace tolvex::platform
