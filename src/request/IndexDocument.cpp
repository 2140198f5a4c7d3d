#include "request/IndexDocument.h"

#include <string>

#include "platform/FileSystem.h"

namespace tolvex::request {

std::optional<std::string_view> FindIndexDocument(std::string_view folderDiskPath) {
    static constexpr std::string_view kNames[] = {"index.html", "index.htm", "index.xml", "index.txt"};
    std::string path(folderDiskPath);
    for (std::string_view name : kNames) {
        path.resize(folderDiskPath.size());
        path.append(name);
        if (platform::IsExistingFile(path)) {
            return name;
        }
    }
    return std::nullopt;
}

}  // namespace tolvex::request
