#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvex::config {

// One line of a profile (INI) file, classified: "[name]" a section, "key=value" an entry,
// anything else (comments, blank or odd lines) other. Names and values are trimmed; a section
// name runs to the last "]" (or to the end of the line when there is none).
struct ProfileLine {
    enum class Kind { Other, Section, Entry } What = Kind::Other;
    std::string_view Name;   // section or key
    std::string_view Value;  // entry value
};

ProfileLine ClassifyProfileLine(std::string_view line);

// The lines of the first section of a name: the header and the index of the next section's
// header (or the line count). Header is npos when there is no such section.
struct SectionSpan {
    std::size_t Header = std::string::npos;
    std::size_t End = 0;

    bool Found() const { return Header != std::string::npos; }
};

// config.conf's section names ignore letter case; a link name does not.
enum class NameCase { Exact, IgnoringAsciiCase };

SectionSpan FindProfileSection(const std::vector<std::string>& lines, std::string_view name, NameCase nameCase);

// The value of the first entry of key (letter case ignored) in the section; nullopt when the
// section or the key is not there.
std::optional<std::string_view> FindProfileValue(const std::vector<std::string>& lines, const SectionSpan& span,
                                                 std::string_view key);

// Writes key=value into the section: replaces the key's line in place, or adds it after the
// section's last non-blank line (before blank separators), or adds the section at the end.
void SetProfileEntry(std::vector<std::string>& lines, std::string_view section, NameCase nameCase,
                     std::string_view key, std::string_view value);

}  // namespace tolvex::config
