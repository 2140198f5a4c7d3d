#pragma once

#include <string_view>

#include "config/FolderList.h"

namespace tolvex::config {

// Reads httpd.addr.conf (a DiskPath). Lines end at CR, LF or CR LF; zero bytes is an empty
// list; NUL bytes stay inside their line. Throws FileError "Cannot open file <path>" when the
// file is missing or unreadable.
FolderList LoadFolderList(std::string_view path);

// Writes every line followed by CR LF (zero bytes for an empty list), mode 0600 because it
// holds passwords, through a temporary file renamed over the old one. Throws FileError
// "Cannot create file <path>" on failure; the old file then stays as it was. A line holding
// CR or LF would shift every later record when read back: std::invalid_argument, nothing
// written.
void SaveFolderList(std::string_view path, const FolderList& list);

}  // namespace tolvex::config
