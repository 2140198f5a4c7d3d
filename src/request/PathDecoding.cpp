/*
 * Turns a raw request path into UTF-8 text. Percent escapes are decoded first, and a result that
 * is not valid UTF-8 is read as code page 1250. A path whose escapes cannot be decoded goes on
 * undecoded.
 */
#include "request/PathDecoding.h"

#include "platform/AsciiText.h"
#include "platform/CodePage.h"

namespace tolvex::request {
namespace {

int HexValue(char c) { return platform::DigitValue(c, 16); }

}  // namespace

std::optional<std::string> PercentDecode(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c != '%') {
            out.push_back(c);
        } else {
            // A '%' as the last byte, or followed by a non-hex character, makes the whole path
            // undecodable.
            const int high = i + 1 < path.size() ? HexValue(path[i + 1]) : -1;
            if (high < 0) {
                return std::nullopt;
            }
            // A '%' with a single hex digit at the very end becomes that digit's value: "a%9"
            // gives 'a' then byte 9.
            if (i + 2 == path.size()) {
                out.push_back(static_cast<char>(high));
                i += 1;
                continue;
            }
            const int low = HexValue(path[i + 2]);
            if (low < 0) {
                return std::nullopt;
            }
            // Example: "%C5" gives 12 * 16 + 5 = 197.
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
    }
    return out;
}

std::string PathTextAsUtf8(std::string_view text) {
    // Text already valid UTF-8 is kept as it is; anything else is converted from CP1250.
    if (platform::IsValidUtf8(text)) {
        return std::string(text);
    }
    return platform::Cp1250ToUtf8(text);
}

std::string DecodeRequestPath(std::string_view requestPath) {
    std::optional<std::string> decoded = PercentDecode(requestPath);
    // On nullopt the raw path reaches the UTF-8 step unchanged, so "%zz" stays the literal text
    // "%zz".
    return PathTextAsUtf8(decoded ? *decoded : requestPath);
}

}  // namespace tolvex::request
