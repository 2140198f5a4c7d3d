#include "request/ListingPage.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/AppFolderLayout.h"
#include "platform/FileSystem.h"
#include "platform/FolderListingCache.h"
#include "platform/ShortDate.h"
#include "request/Confinement.h"
#include "request/ListingOrder.h"
#include "request/ListingText.h"

namespace tolvex::request {
namespace {

// The fixed text between the values of the page. A row is: kRowStart, the link, the icon (a
// folder's, a shared folder's or a file's), the name cell, the size and date cells. The icon
// is a plain <img> addressed from the root: it loads under any scheme, host and port, and a
// page of 10,000 rows runs no script. What a browser needs to draw 10,000 rows as fast as a
// plain page: the rows come in parts of kRowsPerPart, each a table of its own whose drawing
// the browser may leave until it is scrolled to (content-visibility; the space it takes
// meanwhile is about its rows' height), the widths are fixed by the columns, so no row is
// laid out twice and the parts line up; an icon's size is known before it loads, and icons
// far below the window load only when scrolled to; a row's colouring under the mouse is one
// rule of the page, not two handlers in every row.
// The folder's archive, asked for by the folder's own address with "?zip": relative, so it is
// right at whatever address the page was reached. Crawlers are asked not to fetch it.
constexpr std::string_view kArchiveLine =
    "<p class='archive'><a href=\"?zip\" rel=\"nofollow\">Pobierz cały folder (ZIP)</a></p>\n";
constexpr std::size_t kRowsPerPart = 100;
constexpr std::string_view kTableHead =
    "<style>table.listing{table-layout:fixed}tr.row:hover{background-color:#EFEFEF}"
    "div.rows{content-visibility:auto;contain-intrinsic-size:auto 3600px}</style>\n"
    "<div class='rows'><table class='listing' border='0' cellpadding='0' cellspacing='2' width='100%'>\n"
    "<colgroup><col width='32'><col><col width='100'><col width='100'></colgroup>\n<tr>\n"
    "<td colspan='2'><u><b>Nazwa:</b></u><br>&nbsp;</td>\n"
    "<td><u><b>Rozmiar:</b></u><br>&nbsp;</td>\n"
    "<td><u><b>Data:</b></u><br>&nbsp;</td>\n</tr>\n";
constexpr std::string_view kPartBreak =
    "</table></div>\n<div class='rows'><table class='listing' border='0' cellpadding='0' cellspacing='2' "
    "width='100%'>\n<colgroup><col width='32'><col><col width='100'><col width='100'></colgroup>\n";
constexpr std::string_view kRowStart = "<tr class='row'>\n<td><a href='";
constexpr std::string_view kFolderIcon = "/'><img src=\"/htdocs/icons";
constexpr std::string_view kFileIcon = kFolderIcon.substr(1);
constexpr std::string_view kSharedFolderIcon = "/folder2";
constexpr std::string_view kSubFolderIcon = "/folder";
constexpr std::string_view kProtectedIconMark = "auth";
constexpr std::string_view kIconEnd = ".gif\" width='32' height='32' loading='lazy'></a></td>\n";
constexpr std::string_view kIconNameSeparator = "/";
constexpr std::string_view kNameCellStart = "<td class='filename'>&nbsp;<a href=\"";
constexpr std::string_view kFolderLinkEnd = "/\">";
constexpr std::string_view kFileLinkEnd = "\">";
constexpr std::string_view kNameCellEnd = "</a><br></td>\n";
constexpr std::string_view kNoSizeCell = "<td class='filesize'>&nbsp;-</td>\n";
constexpr std::string_view kNoDateCellAndRowEnd = "<td class='filedate'>&nbsp;-</td>\n</tr>\n";
constexpr std::string_view kSizeCellStart = "<td class='filesize'>&nbsp;";
constexpr std::string_view kCellEnd = "</td>\n";
constexpr std::string_view kDateCellStart = "<td class='filedate'>&nbsp;";
constexpr std::string_view kLastCellAndRowEnd = "</td>\n</tr>\n";
constexpr std::string_view kTableEndAndNoteHead = "</table></div>\n&nbsp;<p><u><b>Informacja:</b></u><br>&nbsp;<br>\n";
constexpr std::string_view kNoteEnd = "\n";
constexpr std::string_view kTableEnd = "</table></div>\n";

constexpr std::string_view kNote = "readme.webinfo";

// The fixed text of the commonest rows, for reserving the page once.
constexpr std::size_t kFileRowText = kRowStart.size() + kFileIcon.size() + kIconNameSeparator.size() + kIconEnd.size() +
                                     kNameCellStart.size() + kFileLinkEnd.size() + kNameCellEnd.size() +
                                     kSizeCellStart.size() + kCellEnd.size() + kDateCellStart.size() +
                                     kLastCellAndRowEnd.size();
constexpr std::size_t kFolderRowText = kRowStart.size() + kFolderIcon.size() + kSubFolderIcon.size() + kIconEnd.size() +
                                       kNameCellStart.size() + kFolderLinkEnd.size() + kNameCellEnd.size() +
                                       kNoSizeCell.size() + kDateCellStart.size() + kLastCellAndRowEnd.size();
constexpr std::size_t kTypicalRowText = std::max(kFileRowText, kFolderRowText);

// Room for the fixed text of any row; its values are counted apart.
constexpr std::size_t kRowRoom =
    kRowStart.size() + kFolderIcon.size() + kSharedFolderIcon.size() + kProtectedIconMark.size() + kIconEnd.size() +
    kSubFolderIcon.size() + kIconNameSeparator.size() + kNameCellStart.size() + kFolderLinkEnd.size() +
    kFileLinkEnd.size() + kNameCellEnd.size() + kNoSizeCell.size() + kNoDateCellAndRowEnd.size() +
    kSizeCellStart.size() + kCellEnd.size() + kDateCellStart.size() + kLastCellAndRowEnd.size();

char* Put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// The page being built in the caller's buffer: rows are written through a cursor into room
// made once per row, so a listing of 10,000 entries costs no more than the bytes it writes.
// The buffer is never shrunk: room it already has is neither allocated nor zero-filled again.
class PageWriter {
public:
    PageWriter(std::string& buffer, std::size_t expected) : page_(buffer) {
        if (page_.size() < expected) {
            page_.resize(expected);
        }
    }

    // A cursor with room for at least size bytes.
    char* Room(std::size_t size) {
        if (used_ + size > page_.size()) {
            page_.resize(std::max(page_.size() * 2, used_ + size));
        }
        return page_.data() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - page_.data()); }
    void Append(std::string_view text) { Commit(Put(Room(text.size()), text)); }
    // Before each row: a new part after every kRowsPerPart rows.
    void BeginRow() {
        if (rows_ != 0 && rows_ % kRowsPerPart == 0) {
            Append(kPartBreak);
        }
        ++rows_;
    }

    std::size_t Used() const { return used_; }

private:
    std::string& page_;
    std::size_t used_ = 0;
    std::size_t rows_ = 0;
};

// Room for a row showing this name and this many further bytes of values.
std::size_t RowRoom(std::string_view name, std::size_t values) {
    return kRowRoom + 2 * LinkEncodedRoom(name.size()) + HtmlEscapedRoom(name.size()) + values;
}

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The icon for each extension, looked up on disk once per listing: a folder of 10,000 files
// mostly holds a handful of extensions.
class IconNames {
public:
    IconNames(std::string_view appFolder, std::string_view suffix) {
        prefix_ = platform::app_folder::OwnPage(appFolder, platform::app_folder::kIconsFolder);
        prefix_.append(suffix).push_back('/');
    }

    // The extension when its icon exists, else "file".
    std::string_view For(std::string_view fileName) {
        const std::string_view extension = IconExtension(fileName);
        // an icon name that walks through folders is never an icon of the set
        if (extension.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
            return kFallback;
        }
        auto found = known_.find(extension);
        if (found == known_.end()) {
            std::string path = prefix_;
            path.append(extension).append(".gif");
            found = known_.emplace(std::string(extension), platform::IsExistingFile(path)).first;
        }
        return found->second ? extension : kFallback;
    }

private:
    static constexpr std::string_view kFallback = "file";
    std::string prefix_;
    std::unordered_map<std::string, bool, TextHash, std::equal_to<>> known_;
};

void WriteSharedFolderRow(PageWriter& page, std::string_view suffix, std::string_view linkName, bool protectedFolder) {
    page.BeginRow();
    char* p = page.Room(RowRoom(linkName, suffix.size()));
    p = WriteLinkEncoded(Put(p, kRowStart), linkName);
    p = Put(Put(Put(p, kFolderIcon), suffix), kSharedFolderIcon);
    if (protectedFolder) {
        p = Put(p, kProtectedIconMark);
    }
    p = WriteLinkEncoded(Put(Put(p, kIconEnd), kNameCellStart), linkName);
    p = WriteHtmlEscaped(Put(p, kFolderLinkEnd), linkName);
    page.Commit(Put(Put(Put(p, kNameCellEnd), kNoSizeCell), kNoDateCellAndRowEnd));
}

void WriteSubFolderRow(PageWriter& page, std::string_view suffix, const platform::FolderEntry& entry,
                       std::string_view date) {
    page.BeginRow();
    char* p = page.Room(RowRoom(entry.Name, suffix.size() + date.size()));
    p = WriteLinkEncoded(Put(p, kRowStart), entry.Name);
    p = Put(Put(Put(Put(Put(p, kFolderIcon), suffix), kSubFolderIcon), kIconEnd), kNameCellStart);
    p = WriteLinkEncoded(p, entry.Name);
    p = WriteHtmlEscaped(Put(p, kFolderLinkEnd), entry.Name);
    page.Commit(Put(Put(Put(Put(Put(p, kNameCellEnd), kNoSizeCell), kDateCellStart), date), kLastCellAndRowEnd));
}

void WriteFileRow(PageWriter& page, std::string_view suffix, std::string_view icon, const platform::FolderEntry& entry,
                  std::string_view date) {
    page.BeginRow();
    char* p = page.Room(RowRoom(entry.Name, suffix.size() + icon.size() + kSizeTextRoom + date.size()));
    p = WriteLinkEncoded(Put(p, kRowStart), entry.Name);
    p = Put(Put(Put(Put(Put(Put(p, kFileIcon), suffix), kIconNameSeparator), icon), kIconEnd), kNameCellStart);
    p = WriteLinkEncoded(p, entry.Name);
    p = WriteHtmlEscaped(Put(p, kFileLinkEnd), entry.Name);
    p = WriteSizeText(Put(Put(p, kNameCellEnd), kSizeCellStart), entry.Size);
    page.Commit(Put(Put(Put(Put(p, kCellEnd), kDateCellStart), date), kLastCellAndRowEnd));
}

bool IsLeftOutFile(std::string_view name) { return name == "Thumbs.db" || name == kNote; }

}  // namespace

ListedAs ListedAsIn(const platform::OpenedEntry& folder, const platform::FolderEntry& entry,
                    const ProtectedFolders* protectedFolders) {
    if (entry.IsFolder ? entry.Hidden : IsLeftOutFile(entry.Name)) {
        return ListedAs::Nothing;
    }
    if (protectedFolders != nullptr && protectedFolders->LeadsInside(folder, entry)) {
        return ListedAs::Nothing;
    }
    return entry.IsFolder ? ListedAs::SubFolder : ListedAs::File;
}

std::string BuildListingPage(const ListingSource& source) {
    std::string page;
    page.resize(BuildListingPage(source, page));
    return page;
}

std::size_t BuildListingPage(const ListingSource& source, std::string& buffer) {
    const std::string_view suffix = source.Icons == 2 ? "2" : "";
    const std::string header =
        platform::ReadWholeFile(platform::app_folder::OwnPage(source.AppFolder, platform::app_folder::kListingHeader));
    const std::string bottom =
        platform::ReadWholeFile(platform::app_folder::OwnPage(source.AppFolder, platform::app_folder::kListingFooter));

    platform::OpenedEntry openedHere;
    if (source.Folder == nullptr) {
        openedHere = platform::OpenEntry(source.DiskPath);
    }
    const platform::OpenedEntry& folder = source.Folder != nullptr ? *source.Folder : openedHere;
    platform::FolderListingCache::Listing listing;
    if (source.Listings != nullptr) {
        listing = source.Listings->List(folder);
    } else {
        std::vector<platform::FolderEntry> listed = platform::ListFolder(folder);
        SortForListing(listed);
        listing = std::make_shared<const std::vector<platform::FolderEntry>>(std::move(listed));
    }
    const std::vector<platform::FolderEntry>& entries = *listing;
    std::size_t nameBytes = 0;
    bool hasNote = false;
    for (const platform::FolderEntry& entry : entries) {
        nameBytes += entry.Name.size();
        hasNote = hasNote || (!entry.IsFolder && entry.Name == kNote);
    }
    std::string note;
    if (hasNote) {
        // the note is opened in the folder that was listed, and judged on what opened
        const platform::OpenedEntry noteFile = platform::OpenEntryAt(folder, kNote);
        if (noteFile.IsFile() && source.Protected != nullptr && source.Protected->Contains(noteFile)) {
            hasNote = false;
        } else {
            // one that cannot be read fails the listing, as header.html does
            note = platform::ReadWholeFile(noteFile, std::string(source.DiskPath) + std::string(kNote));
        }
    }

    const std::size_t sharedCount = source.SharedFolders ? source.SharedFolders->RecordCount() : 0;
    // A typical page fits at once (values: a date, a size, an icon name, the name three
    // times); names full of escapes grow the buffer a few times.
    const std::size_t expected = header.size() + bottom.size() + note.size() + kArchiveLine.size() + kTableHead.size() +
                                 kTableEndAndNoteHead.size() + kNoteEnd.size() +
                                 (entries.size() + sharedCount) * (kTypicalRowText + 48) + nameBytes * 3 + kRowRoom +
                                 (entries.size() + sharedCount) / kRowsPerPart * kPartBreak.size() + 4096;
    if (source.HoldRoom) {
        source.HoldRoom(expected);
    }
    PageWriter page(buffer, expected);
    page.Append(header);
    page.Append(kArchiveLine);
    page.Append(kTableHead);

    for (std::size_t k = 0; k < sharedCount; ++k) {
        WriteSharedFolderRow(page, suffix, source.SharedFolders->LinkName(k), !source.SharedFolders->Login(k).empty());
    }
    for (const platform::FolderEntry& entry : entries) {
        if (entry.IsFolder && ListedAsIn(folder, entry, source.Protected) == ListedAs::SubFolder) {
            WriteSubFolderRow(page, suffix, entry, platform::FormatShortDate(entry.ModifiedTime));
        }
    }
    IconNames icons(source.AppFolder, suffix);
    for (const platform::FolderEntry& entry : entries) {
        if (!entry.IsFolder && ListedAsIn(folder, entry, source.Protected) == ListedAs::File) {
            WriteFileRow(page, suffix, icons.For(entry.Name), entry, platform::FormatShortDate(entry.ModifiedTime));
        }
    }

    if (hasNote) {
        page.Append(kTableEndAndNoteHead);
        page.Append(note);
        page.Append(kNoteEnd);
    } else {
        page.Append(kTableEnd);
    }
    page.Append(bottom);
    return page.Used();
}

}  // namespace tolvex::request
