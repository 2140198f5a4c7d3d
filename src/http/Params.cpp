/*
 * Turns a query or form text into its decoded parameters: SplitParams cuts the text at each
 * ampersand and runs every piece through DecodeParam, which maps plus to a blank and percent
 * escapes to bytes.
 */
#include "http/Params.h"

#include "platform/AsciiText.h"

namespace tolvex::http {

std::string DecodeParam(std::string_view piece) {
    std::string result;
    result.reserve(piece.size());
    std::size_t i = 0;
    while (i < piece.size()) {
        char c = piece[i];
        if (c != '%') {
            result.push_back(c == '+' ? ' ' : c);
            ++i;
            continue;
        }
        // "%4" at the very end is the byte 4; "%zz" and "%00" vanish with their characters.
        std::string_view digits = piece.substr(i + 1, 2);
        i += 1 + digits.size();
        int value = 0;
        bool valid = !digits.empty();
        for (char digit : digits) {
            int d = platform::DigitValue(digit, 16);
            if (d < 0) {
                valid = false;
                break;
            }
            value = value * 16 + d;
        }
        if (valid && value > 0) {
            result.push_back(static_cast<char>(value));
        }
    }
    return result;
}

void SplitParams(std::string_view paramText, std::vector<std::string>& params) {
    params.clear();
    if (paramText.empty()) {
        return;
    }
    for (;;) {
        std::size_t amp = paramText.find('&');
        // With no ampersand left, substr(0, npos) takes the rest, so a trailing ampersand yields a
        // last empty piece: "a&" gives "a" and "".
        params.push_back(DecodeParam(paramText.substr(0, amp)));
        if (amp == std::string_view::npos) {
            return;
        }
        paramText.remove_prefix(amp + 1);
    }
}

}  // namespace tolvex::http
