#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvex::config {

// Splits text into lines ending at CR, LF or CR LF. A final line end does not start another
// (empty) line; zero bytes give no lines. Other bytes, NUL included, stay in their line.
std::vector<std::string> SplitLines(std::string_view text);

// Every line followed by CR LF; no lines give zero bytes.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

}  // namespace tolvex::config
