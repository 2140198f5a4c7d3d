#include "http/Params.h"

namespace tolvex::http {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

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
            int d = HexDigit(digit);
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
        params.push_back(DecodeParam(paramText.substr(0, amp)));
        if (amp == std::string_view::npos) {
            return;
        }
        paramText.remove_prefix(amp + 1);
    }
}

}  // namespace tolvex::http
