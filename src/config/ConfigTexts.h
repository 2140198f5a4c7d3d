#pragma once

#include <string>

namespace tolvex::config {

// The Polish texts of the configuration files' layer, in UTF-8. The core's own texts live in
// app/AppTexts, above this layer.

// "Serwer WWW udostępniający wybrane foldery dysku": what the program is, in one line without
// a full stop (the autostart entry's comment, the second line of --help).
std::string ProgramSummaryText();

// A shared folder's path without any "/" (nor "\"), quoted after the colon.
std::string FolderPathWithoutSlashText(const std::string& path);
// A field of the shared-folder list that would break its line.
std::string FolderListLineBreakText();
// A folder's name in rights.conf that cannot be written as a section name.
std::string RightsFolderNameInvalidText();

}  // namespace tolvex::config
