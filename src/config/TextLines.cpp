/*
 * Converts between file text and a vector of lines. SplitLines accepts CR, LF and CR LF endings,
 * and JoinLinesCrLf ends every line with CR LF, so a split followed by a join normalises the
 * endings: "a\rb\n" splits into "a" and "b" and joins back as "a\r\nb\r\n".
 */
#include "config/TextLines.h"

namespace tolvex::config {

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        // CR LF counts as one ending, but LF CR counts as two, so "a\n\rb" gives "a", "" and "b".
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const auto& line : lines) {
        // Each line adds two bytes for its CR LF, so the result is reserved once at its exact
        // size.
        size += line.size() + 2;
    }
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text.append(line);
        text.append("\r\n");
    }
    return text;
}

}  // namespace tolvex::config
