#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvex::platform {

// The program's texts are UTF-8. Windows-1250 is still met in what old clients send (a
// request path that is not valid UTF-8) and in old documents (RTF news); these convert it.
//
// The five bytes Windows-1250 leaves undefined (0x81, 0x83, 0x88, 0x90, 0x98) map to the C1
// control characters of the same number (U+0081, ...), so every one of the 256 bytes survives
// a round trip. The other C1 code points (U+0080, U+0082, ...) have no byte and are refused.

// Never fails: every byte has a character.
std::string Cp1250ToUtf8(std::string_view cp1250);

// nullopt when the text is not valid UTF-8 (overlong forms, surrogates, truncated sequences)
// or holds a character Windows-1250 cannot express. Never substitutes a character.
std::optional<std::string> Utf8ToCp1250(std::string_view utf8);

// True when the text is well-formed UTF-8: no overlong forms, surrogates, code points above
// U+10FFFF or cut sequences.
bool IsValidUtf8(std::string_view text);

// True when every byte is below 0x80; such texts are the same in both encodings.
bool IsAscii(std::string_view text);

}  // namespace tolvex::platform
