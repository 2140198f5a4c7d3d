#include "request/FolderArchive.h"

#include <algorithm>
#include <utility>

#include "http/BodyBudget.h"
#include "request/ListingOrder.h"
#include "request/ListingPage.h"

namespace tolvex::request {

namespace {

// What a folder's listing costs per entry while it is sorted: the entry twice (before and
// after), its sort key and its place in the order.
constexpr std::int64_t kListingBytesPerEntry = 192;

}  // namespace

struct FolderArchive::Walk {
    ZipLayout& Zip;
    std::size_t Root;
    const std::shared_ptr<http::BodyBudget>& Budget;
    // The folders being walked, by device and inode: a link back to one of them (a loop) is
    // not followed again.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Open;

    bool IsOpen(const platform::OpenedEntry& folder) const {
        return std::find(Open.begin(), Open.end(), std::pair(folder.Device, folder.Inode)) != Open.end();
    }
};

FolderArchive::FolderArchive(ProtectedFolders protectedFolders, Admits admits)
    : protected_(std::move(protectedFolders)), admits_(std::move(admits)) {}

void FolderArchive::AddRoot(std::string name, std::string diskPath, platform::OpenedEntry folder) {
    roots_.push_back(Root{std::move(name), std::move(diskPath), std::move(folder)});
}

void FolderArchive::LeaveOutOfTop(std::string name) { leftOutOfTop_.insert(std::move(name)); }

bool FolderArchive::Allowed(const platform::OpenedEntry& entry) const {
    return !protected_.Contains(entry) && (!admits_ || admits_(entry));
}

std::unique_ptr<ZipLayout> FolderArchive::LayOut(std::shared_ptr<http::BodyBudget> budget) {
    auto zip = std::make_unique<ZipLayout>(budget);
    for (Root& root : roots_) {
        platform::OpenedEntry folder = std::move(root.Folder);
        if (folder.What == platform::OpenedEntry::Kind::Nothing) {
            folder = platform::OpenEntry(root.DiskPath);
            if (!folder.IsFolder() || !Allowed(folder)) {
                continue;
            }
        }
        if (!folder.IsFolder()) {
            continue;
        }
        std::string prefix;
        if (!root.Name.empty()) {
            zip->AddFolder(root.Name, folder.ModifiedNs);
            prefix = root.Name + "/";
        }
        Walk walk{*zip, zip->AddRoot(root.DiskPath, prefix), budget, {}};
        WalkFolder(walk, std::move(folder), root.DiskPath, prefix, root.Name.empty());
    }
    zip->Finish();
    return zip;
}

void FolderArchive::WalkFolder(Walk& walk, platform::OpenedEntry folder, const std::string& diskPath,
                               const std::string& prefix, bool top) const {
    std::vector<platform::FolderEntry> entries = platform::ListFolder(folder);
    // The listing is the walk's bookkeeping too, and of a folder of many entries the largest:
    // it goes into the budget while it is sorted and judged.
    std::int64_t nameBytes = 0;
    for (const platform::FolderEntry& entry : entries) {
        nameBytes += static_cast<std::int64_t>(entry.Name.size());
    }
    http::BodyReservation listing;
    if (!listing.Take(walk.Budget, static_cast<std::int64_t>(entries.size()) * kListingBytesPerEntry + nameBytes, 0)) {
        throw NoRoomForArchive();
    }
    SortForListing(entries);
    // What the listing shows, judged while the folder is open; the folder is closed before
    // its sub-folders are walked.
    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (platform::FolderEntry& entry : entries) {
        if (top && leftOutOfTop_.contains(entry.Name)) {
            continue;
        }
        switch (ListedAsIn(folder, entry, &protected_)) {
            case ListedAs::File: files.push_back(std::move(entry.Name)); break;
            case ListedAs::SubFolder: folders.push_back(std::move(entry.Name)); break;
            case ListedAs::Nothing: break;
        }
    }
    entries = {};
    // The names kept while the sub-folders are walked, in place of the whole listing.
    http::BodyReservation kept;
    if (!kept.Take(walk.Budget,
                   static_cast<std::int64_t>((files.capacity() + folders.capacity()) * sizeof(std::string)) + nameBytes,
                   0)) {
        throw NoRoomForArchive();
    }
    listing.Release();
    walk.Open.emplace_back(folder.Device, folder.Inode);
    folder = {};

    // Each entry is judged again on what was opened: it may have been swapped meanwhile.
    for (const std::string& name : files) {
        const platform::OpenedEntry file = platform::OpenEntry(diskPath + name);
        if (file.IsFile() && Allowed(file)) {
            walk.Zip.AddFile(
                walk.Root, prefix + name,
                ZipFileStamp{file.Device, file.Inode, static_cast<std::uint64_t>(file.Size), file.ModifiedNs});
        }
    }
    files = {};
    for (const std::string& name : folders) {
        const std::string subPath = diskPath + name + "/";
        platform::OpenedEntry sub = platform::OpenEntry(subPath);
        if (!sub.IsFolder() || walk.IsOpen(sub) || !Allowed(sub)) {
            continue;
        }
        if (!walk.Zip.AddFolder(prefix + name, sub.ModifiedNs)) {
            continue;  // a name too long for the format: nothing below it fits either
        }
        WalkFolder(walk, std::move(sub), subPath, prefix + name + "/", false);
    }
    walk.Open.pop_back();
}

}  // namespace tolvex::request
