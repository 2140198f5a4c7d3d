#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "config/OptionTable.h"
#include "config/OptionValues.h"

namespace tolvex::config {

// config.conf: the options of kOptionTable in the section [Tolvex] of a profile (INI) file.

// An option value text as a signed 32-bit integer: leading blanks skipped, optional "+" or
// "-", "$" or "0x"/"0X" for hexadecimal digits; nullopt unless the whole text converts and
// the value fits 32 bits.
std::optional<std::int32_t> ParseOptionValue(std::string_view text);

// Every option of the file at configPath (a DiskPath), from one reading of it: a missing file,
// section, key or valid integer gives the table's default. Names compare without regard to
// case; the first matching section and key count. Never throws for file trouble.
OptionValues ReadAllOptions(std::string_view configPath);
// One number or flag, read as ReadAllOptions reads it.
std::int32_t ReadOption(std::string_view configPath, OptionId id);

// Writes key=value (decimal) into [Tolvex]: replaces the key's line in place, or appends it
// at the end of the section, or appends the section (creating the file). Other lines and
// sections stay; every line is written with CR LF. The file is replaced through a temporary
// file, so a crash leaves either the old or the new file. Throws FileError
// "Unable to write to <configPath>" on failure.
void WriteOption(std::string_view configPath, OptionId id, std::int32_t value);

struct OptionEntry {
    OptionId Id;
    std::variant<std::int32_t, std::string> Value;  // a text is written as it is, on one line
};
// Several keys as WriteOption writes each, in order, in one replacement of the file.
void WriteOptions(std::string_view configPath, std::span<const OptionEntry> entries);

// Every option saved with the settings (all but Start), in the table's order, in one
// replacement of the file.
void SaveOptions(std::string_view configPath, const OptionValues& values);

// The first number or flag saved with the settings that lies outside its range, in the
// table's order; nullopt when all may be saved.
std::optional<OptionId> FirstOutOfRange(const OptionValues& values);

}  // namespace tolvex::config
