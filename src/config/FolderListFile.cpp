#include "config/FolderListFile.h"

#include <stdexcept>

#include "config/ConfigTexts.h"
#include "config/TextLines.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

namespace tolvex::config {

FolderList LoadFolderList(std::string_view path) { return FolderList(SplitLines(platform::ReadWholeFile(path))); }

void SaveFolderList(std::string_view path, const FolderList& list) {
    // A line holding CR or LF would shift every record after it when read back.
    for (const auto& line : list.Lines()) {
        if (line.find_first_of("\r\n") != std::string::npos) {
            throw std::invalid_argument(FolderListLineBreakText());
        }
    }
    if (!platform::ReplaceFile(path, JoinLinesCrLf(list.Lines()), /*privateFile=*/true)) {
        throw platform::FileError("Cannot create file " + std::string(path));
    }
}

}  // namespace tolvex::config
