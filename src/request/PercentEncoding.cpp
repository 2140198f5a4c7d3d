/*
 * Percent-encodes text byte by byte against a table of kept bytes, writing straight into a
 * caller's buffer, or growing a string by the worst case and trimming it back.
 */
#include "request/PercentEncoding.h"

namespace tolvex::request {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

char* WritePercentEncoded(char* out, std::string_view text, const KeptBytes& kept) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (kept[byte]) {
            *out++ = c;
        } else {
            out[0] = '%';
            // High nibble then low, upper-case: a blank (0x20) becomes "%20".
            out[1] = kHex[byte >> 4];
            out[2] = kHex[byte & 15];
            out += 3;
        }
    }
    return out;
}

void AppendPercentEncoded(std::string& out, std::string_view text, const KeptBytes& kept) {
    const std::size_t start = out.size();
    out.resize(start + 3 * text.size());
    char* end = WritePercentEncoded(out.data() + start, text, kept);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace tolvex::request
