#include "request/PathDecoding.h"

#include <algorithm>
#include <array>

#include "request/ByteText.h"

namespace tolvex::request {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct LetterPair {
    std::string_view Utf8;
    std::string_view Cp1250;
};

// The order is part of the rule: "\xC5" followed by "\xC4\x85" becomes "\xC5\xB9" at pair 6
// and then "\x8F" at pair 14.
constexpr std::array<LetterPair, 18> kLetterPairs{{
    {"\xC4\x86", "\xC6"}, {"\xC4\x87", "\xE6"}, {"\xC5\x9A", "\x8C"}, {"\xC5\x9B", "\x9C"},
    {"\xC4\x84", "\xA5"}, {"\xC4\x85", "\xB9"}, {"\xC4\x98", "\xCA"}, {"\xC4\x99", "\xEA"},
    {"\xC3\x93", "\xD3"}, {"\xC3\xB3", "\xF3"}, {"\xC5\x81", "\xA3"}, {"\xC5\x82", "\xB3"},
    {"\xC5\xBB", "\xAF"}, {"\xC5\xB9", "\x8F"}, {"\xC5\xBA", "\x9F"}, {"\xC5\xBC", "\xBF"},
    {"\xC5\x83", "\xD1"}, {"\xC5\x84", "\xF1"},
}};

}  // namespace

std::optional<std::string> PercentDecode(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c != '%') {
            out.push_back(c);
        } else {
            const int high = i + 1 < path.size() ? HexValue(path[i + 1]) : -1;
            if (high < 0) {
                return std::nullopt;
            }
            if (i + 2 == path.size()) {
                out.push_back(static_cast<char>(high));
                i += 1;
                continue;
            }
            const int low = HexValue(path[i + 2]);
            if (low < 0) {
                return std::nullopt;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        }
    }
    return out;
}

std::string ConvertPolishLetters(std::string_view text) {
    // Every pair starts with C3, C4 or C5 and none produces those bytes: without them there
    // is nothing to convert.
    const bool candidate = std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0xC3 && b <= 0xC5;
    });
    std::string out(text);
    if (!candidate) {
        return out;
    }
    for (const LetterPair& pair : kLetterPairs) {
        if (out.find(pair.Utf8) != std::string::npos) {
            out = ReplaceAll(out, pair.Utf8, pair.Cp1250);
        }
    }
    return out;
}

std::string DecodeRequestPath(std::string_view requestPath) {
    std::optional<std::string> decoded = PercentDecode(requestPath);
    return ConvertPolishLetters(decoded ? *decoded : requestPath);
}

}  // namespace tolvex::request
