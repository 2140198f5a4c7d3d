#pragma once

#include <cstdint>

namespace tolvex::config {

// What visitors may do in one shared folder and its sub-folders beyond reading: a section of
// conf/rights.conf. A folder without a section takes no upload.
struct FolderRights {
    bool Upload = false;           // may add files and folders
    bool Change = false;           // may also replace, delete, rename and move
    std::int32_t MaxFileMiB = 0;   // the largest file taken; 0: no limit
    bool AnyoneMayUpload = false;  // also without a login

    bool operator==(const FolderRights&) const = default;
};

}  // namespace tolvex::config
