#include "config/Options.h"

#include <limits>
#include <string>
#include <vector>

#include "config/TextLines.h"
#include "platform/AsciiText.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

namespace tolvex::config {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// One line of a profile file, classified.
struct ProfileLine {
    enum class Kind { Other, Section, Entry } What = Kind::Other;
    std::string_view Name;   // section or key, trimmed
    std::string_view Value;  // entry value, trimmed
};

ProfileLine Classify(std::string_view line) {
    ProfileLine result;
    const std::string_view text = Trim(line);
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        result.What = ProfileLine::Kind::Section;
        result.Name = Trim(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return result;
    }
    const auto equals = text.find('=');
    if (equals != std::string_view::npos) {
        result.What = ProfileLine::Kind::Entry;
        result.Name = Trim(text.substr(0, equals));
        result.Value = Trim(text.substr(equals + 1));
    }
    return result;
}

// Lines [First, End) of the first section named kOptionSection; First == npos when absent.
struct SectionSpan {
    std::size_t Header = std::string::npos;
    std::size_t End = 0;
};

SectionSpan FindSection(const std::vector<std::string>& lines) {
    SectionSpan span;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ProfileLine line = Classify(lines[i]);
        if (line.What != ProfileLine::Kind::Section) {
            continue;
        }
        if (span.Header != std::string::npos) {
            span.End = i;
            return span;
        }
        if (platform::SameTextIgnoringCase(line.Name, kOptionSection)) {
            span.Header = i;
        }
    }
    span.End = lines.size();
    return span;
}

// The value text of key in the section; nullopt when the key is not there.
std::optional<std::string_view> FindValue(const std::vector<std::string>& lines, const SectionSpan& span,
                                          std::string_view key) {
    if (span.Header == std::string::npos) {
        return std::nullopt;
    }
    for (std::size_t i = span.Header + 1; i < span.End; ++i) {
        const ProfileLine line = Classify(lines[i]);
        if (line.What == ProfileLine::Kind::Entry && platform::SameTextIgnoringCase(line.Name, key)) {
            return line.Value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> ReadLines(std::string_view configPath) {
    try {
        return SplitLines(platform::ReadWholeFile(configPath));
    } catch (const platform::FileError&) {
        return {};
    }
}

std::int32_t ValueOr(const std::vector<std::string>& lines, const SectionSpan& span, std::string_view key,
                     std::int32_t defaultValue) {
    const auto text = FindValue(lines, span, key);
    if (!text) {
        return defaultValue;
    }
    return ParseOptionValue(*text).value_or(defaultValue);
}

std::string TextOr(const std::vector<std::string>& lines, const SectionSpan& span, const TextOptionKey& key) {
    const auto text = FindValue(lines, span, key.Name);
    return std::string(text ? *text : key.Default);
}

std::string ValueText(const OptionEntry& option) {
    if (const auto* number = std::get_if<std::int32_t>(&option.Value)) {
        return std::to_string(*number);
    }
    // A line break would end the entry and start a line of its own.
    std::string text = std::get<std::string>(option.Value);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

// Replaces the key's line in place, or adds it after the section's last non-blank line, or
// adds the section at the end.
void SetEntry(std::vector<std::string>& lines, const OptionEntry& option) {
    const std::string entry = std::string(option.Name) + "=" + ValueText(option);
    const SectionSpan span = FindSection(lines);
    if (span.Header == std::string::npos) {
        lines.push_back("[" + std::string(kOptionSection) + "]");
        lines.push_back(entry);
        return;
    }
    std::size_t insertAt = span.Header + 1;
    for (std::size_t i = span.Header + 1; i < span.End; ++i) {
        const ProfileLine line = Classify(lines[i]);
        if (line.What == ProfileLine::Kind::Entry && platform::SameTextIgnoringCase(line.Name, option.Name)) {
            lines[i] = entry;
            return;
        }
        if (!Trim(lines[i]).empty()) {
            insertAt = i + 1;  // after the last non-blank line, before blank separators
        }
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
}

}  // namespace

std::optional<std::int32_t> ParseOptionValue(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    // The magnitude may reach 2^31 only for a negative value.
    const std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = platform::DigitValue(text[i], base);
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * base + digit;
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::int32_t ReadOption(std::string_view configPath, std::string_view key, std::int32_t defaultValue) {
    const auto lines = ReadLines(configPath);
    return ValueOr(lines, FindSection(lines), key, defaultValue);
}

OptionValues ReadAllOptions(std::string_view configPath) {
    const auto lines = ReadLines(configPath);
    const SectionSpan span = FindSection(lines);
    const auto read = [&](const OptionKey& key) { return ValueOr(lines, span, key.Name, key.Default); };
    OptionValues values;
    values.Start = read(kOptionStart);
    values.Port = read(kOptionPort);
    values.Icons = read(kOptionIcons);
    values.Message = read(kOptionMessage);
    values.MessageTime = read(kOptionMessageTime);
    values.MessageLayered = read(kOptionMessageLayered);
    values.NoIP = read(kOptionNoIP);
    values.HttpsPort = read(kOptionHttpsPort);
    values.HttpsCert = read(kOptionHttpsCert);
    values.HttpsLoginsOnly = read(kOptionHttpsLoginsOnly);
    values.HttpsRedirectAll = read(kOptionHttpsRedirectAll);
    values.RouterPorts = read(kOptionRouterPorts);
    values.HttpsCertFile = TextOr(lines, span, kOptionHttpsCertFile);
    values.HttpsKeyFile = TextOr(lines, span, kOptionHttpsKeyFile);
    values.AcmeDomain = TextOr(lines, span, kOptionAcmeDomain);
    values.AcmeDirectory = TextOr(lines, span, kOptionAcmeDirectory);
    values.AcmeEmail = TextOr(lines, span, kOptionAcmeEmail);
    return values;
}

void WriteOption(std::string_view configPath, std::string_view key, std::int32_t value) {
    const OptionEntry entry{key, value};
    WriteOptions(configPath, std::span(&entry, 1));
}

void WriteOptions(std::string_view configPath, std::span<const OptionEntry> entries) {
    const auto fail = [&] { return platform::FileError("Unable to write to " + std::string(configPath)); };

    // A file that exists but cannot be read must not be replaced by one holding only this key.
    std::vector<std::string> lines;
    if (platform::StatPath(configPath)) {
        try {
            lines = SplitLines(platform::ReadWholeFile(configPath));
        } catch (const platform::FileError&) {
            throw fail();
        }
    }

    for (const OptionEntry& entry : entries) {
        SetEntry(lines, entry);
    }

    if (!platform::ReplaceFile(configPath, JoinLinesCrLf(lines))) {
        throw fail();
    }
}

}  // namespace tolvex::config
