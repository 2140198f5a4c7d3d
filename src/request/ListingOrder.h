#pragma once

#include <vector>

#include "platform/FileSystem.h"

namespace tolvex::request {

// The order of a listing's rows, as Linux file managers show names: folders before files,
// each in Polish alphabetical order (ICU's "pl" collation) ignoring letter case, runs of
// digits by their value ("plik2" before "plik10"), other scripts after Latin. Names the
// collation holds equal keep a fixed order by their bytes. One sort key per entry, made once.
void SortForListing(std::vector<platform::FolderEntry>& entries);

}  // namespace tolvex::request
