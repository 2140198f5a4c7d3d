#pragma once

#include <optional>
#include <string_view>

namespace tolvex::request {

// The first of "index.html", "index.htm", "index.xml", "index.txt" that exists as a file in the
// folder (a DiskPath ending with a separator); nullopt when there is none.
std::optional<std::string_view> FindIndexDocument(std::string_view folderDiskPath);

}  // namespace tolvex::request
