#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex::platform {

// The local date of a moment in the short date format of the process locale
// (nl_langinfo(D_FMT), after setlocale(LC_ALL, "") at program start), date only, as
// UTF-8 text. The format is looked up once per process; cheap enough for 10,000 calls
// per listing.
std::string FormatShortDate(std::int64_t unixSeconds);

// The strftime format of that short date for a time locale of this name (LC_TIME) with this
// date format (D_FMT): the C and POSIX locales (C.UTF-8 too) write "12/13/26", which reads
// differently from country to country, so they and a locale without a format get
// "2026-12-13".
std::string ShortDateFormat(std::string_view timeLocale, std::string_view localeFormat);

}  // namespace tolvex::platform
