#include "request/FolderResolution.h"

namespace tolvex::request {

FolderResolution ResolveFolder(std::string_view appFolder, const config::FolderList& folders,
                               const RequestPathParts& parts) {
    FolderResolution result;
    const std::string_view decoded = parts.DecodedPath;
    if (parts.FirstSegment == "htdocs") {
        static constexpr std::string_view kPrefix = "/htdocs";
        result.Root = appFolder;
        if (decoded.substr(0, kPrefix.size()) == kPrefix) {
            result.Root += kPrefix;
            result.SubPath = decoded.substr(kPrefix.size());
        } else {
            // text before the first "/" (never from the engine) stays in the sub-path, where
            // confinement refuses it
            result.SubPath = decoded;
        }
        return result;
    }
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
    result.Root = appFolder;
    result.Root += "\\httpd";
    result.SubPath = decoded;
    return result;
}

}  // namespace tolvex::request
