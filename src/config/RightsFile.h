#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/FolderRights.h"

namespace tolvex::config {

// conf/rights.conf: one section per shared folder's link name ("[muzyka]"; "[/]" is the main
// folder) with the keys Upload, Change, MaxFileMiB and AnyoneMayUpload, CR LF lines. A key
// missing or not a number reads as 0 (a negative MaxFileMiB too). Lines the program does not
// know (comments, other keys, sections of folders no longer shared) are kept as they are
// through a save; the first section of a name counts.
class RightsFile {
public:
    // The link name of the main folder's section.
    static constexpr std::string_view kMainFolder = "/";

    RightsFile() = default;

    // Reads the file at path (a DiskPath); a missing file is an empty one. Throws FileError
    // "Cannot open file <path>" when it is there but cannot be read.
    static RightsFile Load(std::string_view path);
    static RightsFile Parse(std::string_view text);

    // The rights of a link name; nullopt without a section: no upload.
    std::optional<FolderRights> Find(std::string_view linkName) const;
    // Writes the four keys into the name's section (made at the end when missing), other lines
    // of it kept. Throws std::invalid_argument (Polish message) for a name that could not be read
    // back as its section: empty, holding CR or LF, or with blanks at either end.
    void Set(std::string_view linkName, const FolderRights& rights);
    // Drops the name's section with every line of it: no upload any more.
    void Remove(std::string_view linkName);

    // Every line followed by CR LF.
    std::string Text() const;
    // Writes the whole file through a temporary file renamed over the old one. Throws FileError
    // "Cannot create file <path>" on failure; the old file then stays as it was.
    void Save(std::string_view path) const;

    bool operator==(const RightsFile&) const = default;

private:
    std::vector<std::string> lines_;
};

}  // namespace tolvex::config
