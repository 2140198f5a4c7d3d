#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex::http {

// An HTTP date in the one form servers send, "Sun, 06 Nov 1994 08:49:37 GMT" (always GMT,
// English names whatever the locale).
std::string FormatHttpDate(std::int64_t unixSeconds);
// The unix seconds of an HTTP date in that form, or in the two older forms clients may still
// send ("Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"); nullopt for anything else.
std::optional<std::int64_t> ParseHttpDate(std::string_view text);

}  // namespace tolvex::http
