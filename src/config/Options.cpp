/*
 * Reads and writes config.conf as profile lines. Reading splits the file, finds [Tolvex] ignoring
 * ASCII case, and looks up each row's key, falling back to the table default. Writing re-reads the
 * whole file, sets each entry with SetProfileEntry, and replaces the file in one go with CR LF
 * line ends. ParseOptionValue turns a value text into a checked 32-bit integer. FirstOutOfRange
 * compares values with each row's range before a save.
 */
#include "config/Options.h"

#include <limits>
#include <string>
#include <vector>

#include "config/ProfileLine.h"
#include "config/TextLines.h"
#include "platform/AsciiText.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"

namespace tolvex::config {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

SectionSpan FindSection(const std::vector<std::string>& lines) {
    return FindProfileSection(lines, kOptionSection, NameCase::IgnoringAsciiCase);
}

std::vector<std::string> ReadLines(std::string_view configPath) {
    try {
        return SplitLines(platform::ReadWholeFile(configPath));
    } catch (const platform::FileError&) {
        // Any failure to read counts as an empty file, so every option takes its default.
        return {};
    }
}

std::int32_t NumberOr(const std::vector<std::string>& lines, const SectionSpan& span, const OptionRow& row) {
    const auto text = FindProfileValue(lines, span, row.Key);
    if (!text) {
        return row.Default;
    }
    // A key that is present but does not parse, for example "abc" or "99999999999", also gives the
    // default.
    return ParseOptionValue(*text).value_or(row.Default);
}

std::string ValueText(const OptionEntry& option) {
    if (const auto* number = std::get_if<std::int32_t>(&option.Value)) {
        return std::to_string(*number);
    }
    // A line break would end the entry and start a line of its own.
    std::string text = std::get<std::string>(option.Value);
    // Line breaks are dropped rather than refused, so the saved text is the value with its CR and
    // LF removed.
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

void SetEntry(std::vector<std::string>& lines, const OptionEntry& option) {
    SetProfileEntry(lines, kOptionSection, NameCase::IgnoringAsciiCase, RowOf(option.Id).Key, ValueText(option));
}

}  // namespace

std::optional<std::int32_t> ParseOptionValue(std::string_view text) {
    std::size_t i = 0;
    // Only leading blanks are skipped. A trailing blank is not a digit, so it makes the whole text
    // fail.
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // The sign comes before the prefix. For example, "$1F" and "0x1F" give 31, and "-$10" gives
    // -16.
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A text with nothing after blanks, sign or prefix gives nullopt, for example "-" or "0x".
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
    // Negating in 64 bits before narrowing lets "-2147483648" give INT32_MIN without overflowing.
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

OptionValues ReadAllOptions(std::string_view configPath) {
    const auto lines = ReadLines(configPath);
    const SectionSpan span = FindSection(lines);
    OptionValues values;
    for (const OptionRow& row : kOptionTable) {
        if (row.Kind == OptionKind::Text) {
            const auto text = FindProfileValue(lines, span, row.Key);
            // When the key is present, its text is kept as found; the default applies only when
            // the key is absent.
            values.SetText(row.Id, std::string(text ? *text : row.DefaultText));
        } else {
            values.SetNumber(row.Id, NumberOr(lines, span, row));
        }
    }
    return values;
}

std::int32_t ReadOption(std::string_view configPath, OptionId id) {
    const auto lines = ReadLines(configPath);
    return NumberOr(lines, FindSection(lines), RowOf(id));
}

void WriteOption(std::string_view configPath, OptionId id, std::int32_t value) {
    const OptionEntry entry{id, value};
    WriteOptions(configPath, std::span(&entry, 1));
}

void SaveOptions(std::string_view configPath, const OptionValues& values) {
    std::vector<OptionEntry> entries;
    for (const OptionRow& row : kOptionTable) {
        if (!row.SavedWithSettings) {
            continue;
        }
        if (row.Kind == OptionKind::Text) {
            entries.push_back({row.Id, values.Text(row.Id)});
        } else {
            entries.push_back({row.Id, values.Number(row.Id)});
        }
    }
    WriteOptions(configPath, entries);
}

std::optional<OptionId> FirstOutOfRange(const OptionValues& values) {
    for (const OptionRow& row : kOptionTable) {
        // A value read as it stands can fail here. For example, a Port of 0 read from the file is
        // returned, since the row's Min is 1.
        if (row.Kind == OptionKind::Text || !row.SavedWithSettings) {
            continue;
        }
        const std::int32_t value = values.Number(row.Id);
        if (value < row.Min || value > row.Max) {
            return row.Id;
        }
    }
    return std::nullopt;
}

void WriteOptions(std::string_view configPath, std::span<const OptionEntry> entries) {
    const auto fail = [&] { return platform::FileError("Unable to write to " + std::string(configPath)); };

    // A file that exists but cannot be read must not be replaced by one holding only this key.
    std::vector<std::string> lines;
    // A missing file starts from no lines, so the section is appended to a new file. A file that
    // exists but cannot be read throws before anything is written.
    if (platform::StatPath(configPath)) {
        try {
            lines = SplitLines(platform::ReadWholeFile(configPath));
        } catch (const platform::FileError&) {
            throw fail();
        }
    }

    // Entries are applied in order, so when one Id appears twice the later value is the one
    // written.
    for (const OptionEntry& entry : entries) {
        SetEntry(lines, entry);
    }

    if (!platform::ReplaceFile(configPath, JoinLinesCrLf(lines))) {
        throw fail();
    }
}

}  // namespace tolvex::config
