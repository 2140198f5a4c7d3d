#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tolvex::request {

// The bytes a text keeps as they are; every other byte is written as %XX (upper-case hex).
using KeptBytes = std::array<bool, 256>;

template <typename Keep>
constexpr KeptBytes MakeKeptBytes(Keep keep) {
    KeptBytes table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = keep(c);
    }
    return table;
}

// A link target: the unreserved bytes of a URL, so a link decodes back to exactly its name.
inline constexpr KeptBytes kLinkBytes = MakeKeptBytes([](int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
});
// A header value made of a request path: everything printable but the blank, so escapes
// that are already there stay as they came.
inline constexpr KeptBytes kHeaderBytes = MakeKeptBytes([](int c) { return c > 32 && c < 127; });
// A header parameter's extended value (the attr-char of RFC 5987): filename*=UTF-8''...
inline constexpr KeptBytes kAttrCharBytes = MakeKeptBytes([](int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
});
// A field of the access log: no control byte may start a new line, and no "|" a new field.
inline constexpr KeptBytes kLogFieldBytes = MakeKeptBytes([](int c) { return c >= 32 && c != 127 && c != '|'; });

// Writes text at out, which has room for 3 * text.size() bytes; returns the end.
char* WritePercentEncoded(char* out, std::string_view text, const KeptBytes& kept);
void AppendPercentEncoded(std::string& out, std::string_view text, const KeptBytes& kept);

}  // namespace tolvex::request
