#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvex::http {

// A parameter piece: "+" becomes a blank, "%" takes the next two characters (fewer at the end)
// as a hex number; 1..255 gives that byte, 0 or non-hex digits give nothing, and the "%" and
// those characters are consumed either way ("%41" -> A, "%4" at the end -> byte 4, "%zz" -> "").
std::string DecodeParam(std::string_view piece);

// Clears params, then appends every piece of paramText cut at "&" (empty pieces too) decoded
// by DecodeParam. An empty paramText gives no parameters.
void SplitParams(std::string_view paramText, std::vector<std::string>& params);

}  // namespace tolvex::http
