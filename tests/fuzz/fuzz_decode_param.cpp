// Query and form parameters: decoding never lengthens a piece, never yields a NUL byte, and
// splitting gives one piece per "&" plus one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "http/Params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tolvex;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string decoded = http::DecodeParam(text);
    if (decoded.size() > size) {
        std::abort();
    }
    if (decoded.find('\0') != std::string::npos && text.find('\0') == std::string_view::npos) {
        std::abort();
    }
    std::vector<std::string> params;
    http::SplitParams(text, params);
    std::size_t expected = text.empty() ? 0 : static_cast<std::size_t>(std::count(text.begin(), text.end(), '&')) + 1;
    if (params.size() != expected) {
        std::abort();
    }
    return 0;
}
