#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"

namespace tolvex::platform {

// Listing a folder of 10,000 entries costs one stat each (about 20 ms), too much to repeat
// for every request of a busy listing page. A listing is handed out again while the folder
// itself is unchanged (same inode, modification and change time, checked with one stat per
// call) and younger than maxAge. Adding, removing or renaming an entry changes the folder
// and so gives a fresh listing at once; a file that only changes its content shows its new
// size and date after at most maxAge. When an unchanged folder's listing has only aged, one
// caller lists it again while the others keep getting the aged listing, so a busy page does
// not make every request in flight repeat the same 20 ms at once. Safe to use from many threads.
class FolderListingCache {
public:
    using Listing = std::shared_ptr<const std::vector<FolderEntry>>;
    // What is done to a fresh listing before it is handed out and kept (its order, for one):
    // done once per listing, not once per caller.
    using Arrange = std::function<void(std::vector<FolderEntry>&)>;

    explicit FolderListingCache(std::chrono::milliseconds maxAge = std::chrono::seconds(1), std::size_t maxFolders = 32,
                                Arrange arrange = {});

    // What ListFolder(diskPath) gives, possibly from an earlier call. Never null.
    Listing List(std::string_view diskPath);
    // The same for an opened folder: the folder is told by its device and inode, so the
    // listing is always the one of the folder that was opened, whatever its name is now.
    Listing List(const OpenedEntry& folder);

private:
    struct Stamp {
        std::uint64_t Device = 0;
        std::uint64_t Inode = 0;
        std::int64_t Modified = 0;  // nanoseconds
        std::int64_t Changed = 0;   // nanoseconds
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp FolderStamp;
        std::chrono::steady_clock::time_point ListedAt;
        Listing Entries;
        bool Refreshing = false;  // one caller is listing this unchanged folder again
    };

    using Key = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

    void Store(const Key& key, const Stamp& stamp, std::chrono::steady_clock::time_point now, Listing listing);

    const std::chrono::milliseconds maxAge_;
    const std::size_t maxFolders_;
    const Arrange arrange_;
    std::mutex mutex_;
    std::map<Key, Entry> entries_;
};

}  // namespace tolvex::platform
