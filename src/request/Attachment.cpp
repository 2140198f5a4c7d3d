/*
 * Builds the Content-Disposition value for a download and the name given to a folder's zip
 * archive.
 */
#include "request/Attachment.h"

#include "request/PercentEncoding.h"

namespace tolvex::request {
namespace {

std::string AsciiStandIn(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            // one "_" per character: its continuation bytes are skipped
            while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
                ++i;
            }
            out.push_back('_');
        } else if (c < 0x20 || c == 0x7F || c == '"' || c == '\\' || c == '/' || c == '%') {
            out.push_back('_');
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

bool IsPlainHostName(std::string_view host) {
    return !host.empty() &&
           host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
               std::string_view::npos;
}

}  // namespace

std::string AttachmentDisposition(std::string_view fileName) {
    std::string value = "attachment; filename=\"" + AsciiStandIn(fileName) + "\"; filename*=UTF-8''";
    AppendPercentEncoded(value, fileName, kAttrCharBytes);
    return value;
}

std::string FolderArchiveName(std::string_view decodedPath, std::string_view hostName) {
    // Trailing separators are skipped first. For "/music/live/", end is the "e" at 10 and the last
    // separator before it is at 6, so the name is "live" and the result is "live.zip".
    const std::size_t end = decodedPath.find_last_not_of("/\\");
    std::string_view name;
    if (end != std::string_view::npos) {
        const std::size_t slash = decodedPath.find_last_of("/\\", end);
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        name = decodedPath.substr(start, end + 1 - start);
    }
    if (name.empty()) {
        // Only a host of letters, digits, dots and hyphens is used: "example.com:8080" gives
        // "example.com.zip", while a bracketed IPv6 host gives "folder.zip".
        const std::string_view host = hostName.substr(0, hostName.find(':'));
        name = IsPlainHostName(host) ? host : "folder";
    }
    return std::string(name) + ".zip";
}

}  // namespace tolvex::request
