#pragma once

#include <string>
#include <string_view>

#include "config/FolderList.h"
#include "request/PathSplitting.h"

namespace tolvex::request {

// Which folder a request belongs to: the server pages folder, a shared folder or the main
// folder, and where on disk it points.
struct FolderResolution {
    std::string Root;         // the folder the request must stay in
    std::string SubPath;      // the rest of the path as built from the request
    std::string FolderLogin;  // empty: nobody is asked for a login
    std::string FolderPassword;
    bool SharedFolder = false;  // the first segment named a shared folder
    bool OwnPages = false;      // the server's own pages and icons (htdocs)

    // Root directly followed by SubPath, before confinement.
    std::string DiskPath() const { return Root + SubPath; }
};

// "htdocs" (byte for byte) first: appFolder + DecodedPath, never protected. Then the shared
// folders in file order: the first record whose link name equals FirstSegment byte for byte
// gives its path + FolderSubPath and its login. Otherwise the main folder:
// appFolder + "\httpd" + DecodedPath. An incomplete last record is no record.
FolderResolution ResolveFolder(std::string_view appFolder, const config::FolderList& folders,
                               const RequestPathParts& parts);

}  // namespace tolvex::request
