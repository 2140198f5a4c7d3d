#pragma once

#include <string>
#include <vector>

#include "config/FolderList.h"

namespace tolvex::app {

// The entries of the tray menu's shared-folder submenu, in file order: each record's path
// head joined to its path tail. A record whose first line is the file's last line has no tail
// to read: std::out_of_range "List index out of bounds (N)", N the missing line's index, and
// the menu does not open. A record that lacks only its last three lines still gives an entry.
std::vector<std::string> SharedFolderMenuEntries(const config::FolderList& folders);

}  // namespace tolvex::app
