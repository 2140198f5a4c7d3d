#include "request/ByteText.h"

#include <algorithm>

namespace tolvex::request {

std::vector<std::string> SplitText(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    pieces.reserve(CountByte(text, separator) + 1);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::size_t CountByte(std::string_view text, char byte) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), byte));
}

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement) {
    std::string out(text);
    if (pattern.empty()) {
        return out;
    }
    if (replacement.find(pattern) != std::string_view::npos) {
        std::string result;
        std::size_t start = 0;
        for (std::size_t at = out.find(pattern); at != std::string::npos; at = out.find(pattern, start)) {
            result.append(out, start, at - start).append(replacement);
            start = at + pattern.size();
        }
        return result.append(out, start, std::string::npos);
    }
    // Everything before the first occurrence was free of the pattern and stays so; a new
    // occurrence can only begin where it overlaps the replacement, so the search resumes
    // there instead of at the very beginning, with the same result.
    for (std::size_t at = out.find(pattern); at != std::string::npos;) {
        out.replace(at, pattern.size(), replacement);
        at = out.find(pattern, at >= pattern.size() - 1 ? at - (pattern.size() - 1) : 0);
    }
    return out;
}

}  // namespace tolvex::request
