#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::request {

// Byte-string helpers shared by the request handler and the settings dialog. They treat texts
// as plain bytes: no code page, no letter case.

// The pieces between separators: always one piece more than the text has separators, empty
// pieces included ("a..b" split at "." gives "a", "", "b"; "" gives one empty piece).
std::vector<std::string> SplitText(std::string_view text, char separator);

// How often the byte occurs in the text.
std::size_t CountByte(std::string_view text, char byte);

// Every occurrence of pattern replaced; the search starts again from the beginning after each
// replacement until none is left, so a replacement may form a new occurrence that is replaced
// in turn ("aabb" with "ab" -> "" gives ""). A replacement that holds the pattern itself would
// be found again without end: it is done in one left-to-right pass instead. An empty pattern
// changes nothing.
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);

}  // namespace tolvex::request
