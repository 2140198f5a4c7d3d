#pragma once

#include <string>
#include <string_view>

namespace tolvex::http {

// Basic credentials: Base64 with the standard alphabet; CR and LF are dropped, "=" padding at
// the end is ignored, a short last group gives its whole bytes (plus a byte of its left-over
// bits when those are not zero). Any other byte, a "=" before the end or a lone last character
// throws CodingTableEntryNotFound "Coding table entry not found.". The result is never longer than
// the text.
std::string DecodeBasicCredentials(std::string_view text);

}  // namespace tolvex::http
