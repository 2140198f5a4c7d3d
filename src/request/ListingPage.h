#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config/FolderList.h"
#include "platform/FileSystem.h"

namespace tolvex::platform {
class FolderListingCache;
}  // namespace tolvex::platform

namespace tolvex::request {

class ProtectedFolders;

// What a directory listing is built from.
struct ListingSource {
    std::string_view AppFolder;
    int Icons = 1;              // 2: the "Linux" icon set (htdocs/icons2)
    std::string_view DiskPath;  // the listed folder, ending with a separator
    // The listed folder as the handler opened it; nullptr: DiskPath is opened. Everything
    // listed or read comes from this descriptor, never from the name again.
    const platform::OpenedEntry* Folder = nullptr;
    // The shared folders, listed first at the site's top level; nullptr elsewhere.
    const config::FolderList* SharedFolders = nullptr;
    // A readme.webinfo leading into these is not read, and no entry leading into them listed.
    const ProtectedFolders* Protected = nullptr;
    // Where the folder's entries come from, a cache arranging them with SortForListing;
    // nullptr: read and sorted afresh.
    platform::FolderListingCache* Listings = nullptr;
    // Told the room the page is about to take before it is built (it may throw to refuse it).
    std::function<void(std::size_t)> HoldRoom;
};

// What a listing shows of an entry of the folder it lists: a visible sub-folder, a file other
// than Thumbs.db and readme.webinfo, and nothing that leads into conf or logs (protectedFolders
// may be nullptr: nothing is). The folder archive holds exactly what this shows.
enum class ListedAs { Nothing, SubFolder, File };
ListedAs ListedAsIn(const platform::OpenedEntry& folder, const platform::FolderEntry& entry,
                    const ProtectedFolders* protectedFolders);

// The listing page: htdocs/header.html, the line that offers the folder as one ZIP, the column titles, a row per shared folder (top level
// only), per visible sub-folder and per file, the readme.webinfo note, htdocs/bottom.html.
// Entries in the order of SortForListing (sub-folders before files), without those that lead
// into conf or logs; names HTML-escaped in the text and percent-encoded in the links. A folder that cannot be read
// gives no rows. Throws FileError when header.html, bottom.html or an existing
// readme.webinfo cannot be read.
std::string BuildListingPage(const ListingSource& source);
// The same page built into buffer, whose memory is reused (it is grown, never shrunk);
// returns the page's length: the page is the buffer's first bytes.
std::size_t BuildListingPage(const ListingSource& source, std::string& buffer);

}  // namespace tolvex::request
