/*
 * Writes the pieces of a listing row at a cursor the caller has made room for: HTML-escaped text,
 * percent-encoded link names, KB or MB sizes, and the extension that picks an icon. Each writer
 * returns the cursor just past its bytes.
 */
#include "request/ListingText.h"

#include <array>
#include <charconv>
#include <cstring>

#include "request/PercentEncoding.h"

namespace tolvex::request {
namespace {

char* Put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

char* WriteHtmlEscaped(char* out, std::string_view text) {
    for (char c : text) {
        // Each replacement is at most 6 bytes ("&quot;"), which is why HtmlEscapedRoom reserves 6
        // bytes per input byte.
        switch (c) {
            case '&': out = Put(out, "&amp;"); break;
            case '<': out = Put(out, "&lt;"); break;
            case '>': out = Put(out, "&gt;"); break;
            case '"': out = Put(out, "&quot;"); break;
            case '\'': out = Put(out, "&#39;"); break;
            default: *out++ = c;
        }
    }
    return out;
}

char* WriteLinkEncoded(char* out, std::string_view name) { return WritePercentEncoded(out, name, kLinkBytes); }

char* WriteSizeText(char* out, std::int64_t size) {
    const std::int64_t kilobytes = size / 1024;
    // Example: 1,500,000 bytes is 1464 KB, and 1464/1024 is 1, so it shows as 1 MB; 1,000,000
    // bytes is 976 KB, and 976/1024 is 0, so it stays 976 KB.
    const bool megabytes = kilobytes / 1024 != 0;
    // 24 bytes hold any int64 in decimal with its sign; with the 8-byte unit this stays within
    // kSizeTextRoom.
    out = std::to_chars(out, out + 24, megabytes ? size / 1048576 : kilobytes).ptr;
    return Put(out, megabytes ? "&nbsp;MB" : "&nbsp;KB");
}

std::string_view IconExtension(std::string_view fileName) {
    // rfind takes the last dot: "a.tar.gz" gives "gz", ".bashrc" gives "bashrc", and "name." gives
    // an empty extension.
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos ? fileName : fileName.substr(dot + 1);
}

}  // namespace tolvex::request
