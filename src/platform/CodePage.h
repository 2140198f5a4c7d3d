#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvex::platform {

// All 8-bit texts of the program are Windows-1250 bytes; the disk and the desktop speak UTF-8.
//
// The five bytes Windows-1250 leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1
// control characters of the same number (U+0081, ...), so every one of the 256 bytes survives
// a round trip. The other C1 code points (U+0080, U+0082, ...) have no byte and are refused.

// Never fails: every byte has a character.
std::string Cp1250ToUtf8(std::string_view cp1250);

// nullopt when the text is not valid UTF-8 (overlong forms, surrogates, truncated sequences)
// or holds a character Windows-1250 cannot express. Never substitutes a character.
std::optional<std::string> Utf8ToCp1250(std::string_view utf8);

// True when every byte is below 0x80; such texts are the same in both encodings.
bool IsAscii(std::string_view text);

}  // namespace tolvex::platform
