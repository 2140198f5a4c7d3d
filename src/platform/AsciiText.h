#pragma once

#include <string>
#include <string_view>

namespace tolvex::platform {

// Header names, cookie names, the Basic scheme word, MIME keys and profile-file names ignore
// letter case. Only a to z are folded: a name that differs in a Polish letter is a different
// name, which keeps the comparison free of the process locale and cheap on every request.
inline char UpperAsciiLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline char LowerAsciiLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAsciiLetter(a[i]) != UpperAsciiLetter(b[i])) {
            return false;
        }
    }
    return true;
}

inline std::string UpperAsciiText(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = UpperAsciiLetter(c);
    }
    return result;
}

// The value of a digit in base 10 or 16 (either case), or -1 when it is none.
inline int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

// Blanks and every control character (bytes up to 32) count as white space when trimming.
inline bool IsTrimmedByte(char c) { return static_cast<unsigned char>(c) <= 32; }

inline std::string_view TrimText(std::string_view text) {
    while (!text.empty() && IsTrimmedByte(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsTrimmedByte(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace tolvex::platform
