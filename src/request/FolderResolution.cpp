/*
 * Picks the root and sub-path for a request: the own-pages folder when the first segment names it,
 * else the first shared folder whose link name matches, else the main folder with the whole
 * decoded path.
 */
#include "request/FolderResolution.h"

#include "platform/AppFolderLayout.h"

namespace tolvex::request {

FolderResolution ResolveFolder(std::string_view appFolder, const config::FolderList& folders,
                               const RequestPathParts& parts) {
    FolderResolution result;
    const std::string_view decoded = parts.DecodedPath;
    using platform::app_folder::kOwnPagesFolder;
    if (parts.FirstSegment == kOwnPagesFolder) {
        result.Root = appFolder;
        // The own-pages subfolder is used only when the decoded path begins with "/" followed by
        // that folder's name; both are cut off, so SubPath keeps the "/" that follows the name.
        if (decoded.starts_with('/') && decoded.substr(1, kOwnPagesFolder.size()) == kOwnPagesFolder) {
            result.Root = platform::app_folder::InAppFolder(appFolder, kOwnPagesFolder);
            result.SubPath = decoded.substr(1 + kOwnPagesFolder.size());
            result.OwnPages = true;
        } else {
            // text before the first "/" (never from the engine) stays in the sub-path, where
            // confinement refuses it
            result.SubPath = decoded;
        }
        return result;
    }
    // A linear scan in record order, so when two records share a link name the earlier one wins
    // and its login and password come with it.
    for (std::size_t k = 0; k < folders.RecordCount(); ++k) {
        if (folders.LinkName(k) == parts.FirstSegment) {
            result.Root = folders.FullPath(k);
            result.SubPath = parts.FolderSubPath;
            result.FolderLogin = folders.Login(k);
            result.FolderPassword = folders.Password(k);
            result.SharedFolder = true;
            return result;
        }
    }
    result.Root = platform::app_folder::InAppFolder(appFolder, platform::app_folder::kMainFolder);
    result.SubPath = decoded;
    return result;
}

}  // namespace tolvex::request
