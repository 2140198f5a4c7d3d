/*
 * Parses and edits profile (INI) text held as a vector of lines. ClassifyProfileLine sorts one
 * line into section header, entry or other, and every other function here is built on it.
 * FindProfileSection turns a section name into the span from its header to the next header.
 * FindProfileValue reads a key inside such a span, and SetProfileEntry rewrites or inserts a
 * key=value line. Each function rescans the lines from the start, so a span describes the vector
 * only until the vector is changed.
 */
#include "config/ProfileLine.h"

#include "platform/AsciiText.h"

namespace tolvex::config {

using platform::TrimText;

ProfileLine ClassifyProfileLine(std::string_view line) {
    ProfileLine result;
    const std::string_view text = TrimText(line);
    // A line counts as a section header by its first non-blank character alone. For "[a]b]" the
    // name runs to the last ']' and is "a]b", and "[abc" with no ']' gives "abc".
    if (!text.empty() && text.front() == '[') {
        const auto close = text.rfind(']');
        result.What = ProfileLine::Kind::Section;
        result.Name = TrimText(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return result;
    }
    // Only the first '=' splits the line, so "k=a=b" gives key "k" and value "a=b". A line with no
    // '=' stays Kind::Other, and "=x" is an entry with an empty key.
    const auto equals = text.find('=');
    if (equals != std::string_view::npos) {
        result.What = ProfileLine::Kind::Entry;
        result.Name = TrimText(text.substr(0, equals));
        result.Value = TrimText(text.substr(equals + 1));
    }
    return result;
}

}  // namespace tolvex::config

namespace tolvex::config {
namespace {

bool SameName(std::string_view a, std::string_view b, NameCase nameCase) {
    return nameCase == NameCase::Exact ? a == b : platform::SameTextIgnoringCase(a, b);
}

}  // namespace

// Scans every line and remembers the first matching header; the first header seen after it ends
// the span. When the match is the last section, or nothing matches, End becomes lines.size(), and
// in the latter case Header stays npos.
SectionSpan FindProfileSection(const std::vector<std::string>& lines, std::string_view name, NameCase nameCase) {
    SectionSpan span;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ProfileLine line = ClassifyProfileLine(lines[i]);
        if (line.What != ProfileLine::Kind::Section) {
            continue;
        }
        // This is checked before the name, so a second header of the same name ends the first span
        // instead of replacing it.
        if (span.Found()) {
            span.End = i;
            return span;
        }
        if (SameName(line.Name, name, nameCase)) {
            span.Header = i;
        }
    }
    span.End = lines.size();
    return span;
}

std::optional<std::string_view> FindProfileValue(const std::vector<std::string>& lines, const SectionSpan& span,
                                                 std::string_view key) {
    if (!span.Found()) {
        return std::nullopt;
    }
    // The scan starts after the header and stops before End, so an entry of the same key in a
    // later section is never returned. The key's letter case is always ignored, whatever NameCase
    // found the section.
    for (std::size_t i = span.Header + 1; i < span.End; ++i) {
        const ProfileLine line = ClassifyProfileLine(lines[i]);
        if (line.What == ProfileLine::Kind::Entry && platform::SameTextIgnoringCase(line.Name, key)) {
            return line.Value;
        }
    }
    return std::nullopt;
}

void SetProfileEntry(std::vector<std::string>& lines, std::string_view section, NameCase nameCase,
                     std::string_view key, std::string_view value) {
    // The key and value are written as given, with no blanks around '=', even when the line being
    // replaced had them.
    std::string entry = std::string(key) + "=" + std::string(value);
    const SectionSpan span = FindProfileSection(lines, section, nameCase);
    if (!span.Found()) {
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(std::move(entry));
        return;
    }
    // insertAt trails the last non-blank line of the section. For "[s]", "a=1", "", "[t]" the new
    // entry lands at index 2, before the blank separator; a section holding only blank lines gets
    // it right after the header.
    std::size_t insertAt = span.Header + 1;
    for (std::size_t i = span.Header + 1; i < span.End; ++i) {
        const ProfileLine line = ClassifyProfileLine(lines[i]);
        if (line.What == ProfileLine::Kind::Entry && platform::SameTextIgnoringCase(line.Name, key)) {
            lines[i] = std::move(entry);
            return;
        }
        if (!platform::TrimText(lines[i]).empty()) {
            insertAt = i + 1;
        }
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
}

}  // namespace tolvex::config
