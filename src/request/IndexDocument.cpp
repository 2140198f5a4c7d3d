/*
 * Tries the fixed index names in order inside an opened folder and returns the first that opens as
 * a file outside the protected folders, or an empty result when none does.
 */
#include "request/IndexDocument.h"

#include "request/Confinement.h"

namespace tolvex::request {

IndexDocument FindIndexDocument(const platform::OpenedEntry& folder, const ProtectedFolders& protectedFolders) {
    static constexpr std::string_view kNames[] = {"index.html", "index.htm", "index.xml", "index.txt"};
    for (std::string_view name : kNames) {
        platform::OpenedEntry file = platform::OpenEntryAt(folder, name);
        if (file.IsFile() && !protectedFolders.Contains(file)) {
            return IndexDocument{name, std::move(file)};
        }
    }
    return IndexDocument{};
}

}  // namespace tolvex::request
