#pragma once

#include <cstdint>
#include <string>

namespace tolvex::platform {

// The local date of a moment in the short date format of the process locale
// (nl_langinfo(D_FMT), after setlocale(LC_ALL, "") at program start), date only, as
// UTF-8 text. The format is looked up once per process; cheap enough for 10,000 calls
// per listing.
std::string FormatShortDate(std::int64_t unixSeconds);

}  // namespace tolvex::platform
