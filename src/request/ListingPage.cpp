#include "request/ListingPage.h"

#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/ShortDate.h"
#include "request/Confinement.h"
#include "request/ListingText.h"

namespace tolvex {
namespace {

// The fixed text between the values of the page.
constexpr std::string_view kP1 =
    "<table border='0' cellpadding='0' cellspacing='2' width='100%'>\n<tr>\n"
    "<td colspan='2'><u><b>Nazwa:</b></u><br>&nbsp;</td>\n"
    "<td width='100'><u><b>Rozmiar:</b></u><br>&nbsp;</td>\n"
    "<td width='100'><u><b>Data:</b></u><br>&nbsp;</td>\n</tr>\n";
constexpr std::string_view kP2 =
    "<tr onMouseOver='this.style.backgroundColor=\"#EFEFEF\";' "
    "onMouseOut=this.style.backgroundColor='#FFFFFF'>\n<td width='32' valign='center'><a href='";
constexpr std::string_view kP3 =
    "/'><script type='text/javascript' language='JavaScript'>\n"
    " document.write('<img src=\"http://');\n document.write(location.host);\n"
    " document.write('/htdocs/icons";
constexpr std::string_view kP4 = kP3.substr(1);
constexpr std::string_view kP5 = "/folder2";
constexpr std::string_view kP6 = "auth";
constexpr std::string_view kP7 = ".gif\">');\n </script></a></td>\n";
constexpr std::string_view kP8 = "/folder.gif\">');\n </script></a></td>\n";
constexpr std::string_view kP9 = "/";
constexpr std::string_view kP10 = "<td class='filename'>&nbsp;<a href=\"";
constexpr std::string_view kP11 = "/\">";
constexpr std::string_view kP12 = "\">";
constexpr std::string_view kP13 = "</a><br></td>\n";
constexpr std::string_view kP14 = "<td class='filesize' width='100'>&nbsp;-</td>\n";
constexpr std::string_view kP15 = "<td class='filedate' width='100'>&nbsp;-</td>\n</tr>\n";
constexpr std::string_view kP16 = "<td class='filesize' width='100'>&nbsp;";
constexpr std::string_view kP17 = "</td>\n";
constexpr std::string_view kP18 = "<td class='filedate' width='100'>&nbsp;";
constexpr std::string_view kP19 = "</td>\n</tr>\n";
constexpr std::string_view kP20 = "</table>\n&nbsp;<p><u><b>Informacja:</b></u><br>&nbsp;<br>\n";
constexpr std::string_view kP21 = "\n";
constexpr std::string_view kP22 = "</table>\n";

constexpr std::string_view kNote = "readme.webinfo";

// Roughly what a row costs besides its name, for reserving the page once.
constexpr std::size_t kRowBytes = kP2.size() + kP4.size() + kP7.size() + kP10.size() + kP12.size() +
                                  kP13.size() + kP16.size() + kP17.size() + kP18.size() + kP19.size() + 32;

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// The icon for each extension, looked up on disk once per listing: a folder of 10,000 files
// mostly holds a handful of extensions.
class IconNames {
public:
    IconNames(std::string_view appFolder, std::string_view suffix) {
        prefix_.append(appFolder).append("\\htdocs\\icons").append(suffix).push_back('\\');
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
            found = known_.emplace(std::string(extension), IsExistingFile(path)).first;
        }
        return found->second ? extension : kFallback;
    }

private:
    static constexpr std::string_view kFallback = "file";
    std::string prefix_;
    std::unordered_map<std::string, bool, TextHash, std::equal_to<>> known_;
};

void AppendSharedFolderRow(std::string& page, std::string_view suffix, std::string_view linkName, bool protectedFolder) {
    page.append(kP2);
    AppendLinkEncoded(page, linkName);
    page.append(kP3).append(suffix).append(kP5);
    if (protectedFolder) {
        page.append(kP6);
    }
    page.append(kP7).append(kP10);
    AppendLinkEncoded(page, linkName);
    page.append(kP11);
    AppendHtmlEscaped(page, linkName);
    page.append(kP13).append(kP14).append(kP15);
}

void AppendSubFolderRow(std::string& page, std::string_view suffix, const FolderEntry& entry) {
    page.append(kP2);
    AppendLinkEncoded(page, entry.Name);
    page.append(kP3).append(suffix).append(kP8).append(kP10);
    AppendLinkEncoded(page, entry.Name);
    page.append(kP11);
    AppendHtmlEscaped(page, entry.Name);
    page.append(kP13).append(kP14).append(kP18).append(FormatShortDate(entry.ModifiedTime)).append(kP19);
}

void AppendFileRow(std::string& page, std::string_view suffix, std::string_view icon, const FolderEntry& entry) {
    page.append(kP2);
    AppendLinkEncoded(page, entry.Name);
    page.append(kP4).append(suffix).append(kP9).append(icon).append(kP7).append(kP10);
    AppendLinkEncoded(page, entry.Name);
    page.append(kP12);
    AppendHtmlEscaped(page, entry.Name);
    page.append(kP13).append(kP16);
    AppendSizeText(page, entry.Size);
    page.append(kP17).append(kP18).append(FormatShortDate(entry.ModifiedTime)).append(kP19);
}

bool IsLeftOutFile(std::string_view name) { return name == "Thumbs.db" || name == kNote; }

}  // namespace

std::string BuildListingPage(const ListingSource& source) {
    const std::string_view suffix = source.Icons == 2 ? "2" : "";
    const std::string appFolder(source.AppFolder);
    const std::string header = ReadWholeFile(appFolder + "\\htdocs\\header.html");
    const std::string bottom = ReadWholeFile(appFolder + "\\htdocs\\bottom.html");

    const std::vector<FolderEntry> entries = ListFolder(source.DiskPath);
    std::size_t nameBytes = 0;
    bool hasNote = false;
    for (const FolderEntry& entry : entries) {
        nameBytes += entry.Name.size();
        hasNote = hasNote || (!entry.IsFolder && entry.Name == kNote);
    }
    std::string note;
    if (hasNote) {
        std::string notePath(source.DiskPath);
        notePath.append(kNote);
        if (source.Protected == nullptr || !source.Protected->Contains(notePath)) {
            note = ReadWholeFile(notePath);
        } else {
            hasNote = false;
        }
    }

    const std::size_t sharedCount = source.SharedFolders ? source.SharedFolders->RecordCount() : 0;
    std::string page;
    page.reserve(header.size() + bottom.size() + note.size() + kP1.size() + kP20.size() +
                 (entries.size() + sharedCount) * kRowBytes + nameBytes * 5);
    page.append(header).append(kP1);

    for (std::size_t k = 0; k < sharedCount; ++k) {
        AppendSharedFolderRow(page, suffix, source.SharedFolders->LinkName(k), !source.SharedFolders->Login(k).empty());
    }
    for (const FolderEntry& entry : entries) {
        if (entry.IsFolder && !entry.Hidden) {
            AppendSubFolderRow(page, suffix, entry);
        }
    }
    IconNames icons(source.AppFolder, suffix);
    for (const FolderEntry& entry : entries) {
        if (!entry.IsFolder && !IsLeftOutFile(entry.Name)) {
            AppendFileRow(page, suffix, icons.For(entry.Name), entry);
        }
    }

    if (hasNote) {
        page.append(kP20).append(note).append(kP21);
    } else {
        page.append(kP22);
    }
    page.append(bottom);
    return page;
}

}  // namespace tolvex
