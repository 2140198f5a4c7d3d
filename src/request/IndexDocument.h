#pragma once

#include <string_view>

#include "platform/FileSystem.h"

namespace tolvex::request {

class ProtectedFolders;

struct IndexDocument {
    std::string_view Name;  // empty: the folder holds none
    platform::OpenedEntry File;
};

// The first of "index.html", "index.htm", "index.xml", "index.txt" that opens as a readable
// file inside the opened folder and does not lead into conf or logs.
IndexDocument FindIndexDocument(const platform::OpenedEntry& folder, const ProtectedFolders& protectedFolders);

}  // namespace tolvex::request
