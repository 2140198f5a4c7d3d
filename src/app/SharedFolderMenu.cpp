/*
 * Builds the shared-folder menu entries from the folder list's lines. It reads them as five-line
 * records and joins only the first two lines of each record.
 */
#include "app/SharedFolderMenu.h"

#include <stdexcept>

namespace tolvex::app {

std::vector<std::string> SharedFolderMenuEntries(const config::FolderList& folders) {
    const auto& lines = folders.Lines();
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < lines.size(); i += 5) {
        if (i + 1 >= lines.size()) {
            throw std::out_of_range("List index out of bounds (" + std::to_string(i + 1) + ")");
        }
        entries.push_back(lines[i] + lines[i + 1]);
    }
    return entries;
}

}  // namespace tolvex::app
