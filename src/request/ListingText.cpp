#include "request/ListingText.h"

#include <charconv>

namespace tolvex {

void AppendHtmlEscaped(std::string& out, std::string_view text) {
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = "&quot;"; break;
            case '\'': entity = "&#39;"; break;
            default: continue;
        }
        out.append(text, plain, i - plain).append(entity);
        plain = i + 1;
    }
    out.append(text, plain);
}

void AppendLinkEncoded(std::string& out, std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                                byte == '_' || byte == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            const char escape[3] = {'%', kHex[byte >> 4], kHex[byte & 15]};
            out.append(escape, 3);
        }
    }
}

void AppendSizeText(std::string& out, std::int64_t size) {
    const std::int64_t kilobytes = size / 1024;
    const bool megabytes = kilobytes / 1024 != 0;
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, megabytes ? size / 1048576 : kilobytes);
    out.append(digits, result.ptr);
    out.append(megabytes ? "&nbsp;MB" : "&nbsp;KB");
}

std::string_view IconExtension(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos ? fileName : fileName.substr(dot + 1);
}

}  // namespace tolvex
