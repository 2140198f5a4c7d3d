#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvex::http {

// The pieces of a request line: "get /a b HTTP/1.0" gives GET, "/a b", "HTTP/1.0".
struct RequestLine {
    std::string Command;  // letters a to z upper-cased
    std::string Target;   // may hold blanks; empty when the line has only a method
    std::string Version;  // after the last blank, as sent
};

// Throws CommandParseError for a line without a blank.
RequestLine SplitRequestLine(std::string_view line);

// A Content-Length value as a whole: optional sign, decimal or hexadecimal after "$", "x" or
// "0x". -1 when it does not convert (a trailing blank included).
std::int64_t ContentLengthValue(std::string_view value);

struct Target {
    std::string RequestPath;  // "/" + directory part + document cut at "#"; "*" for *
    std::string Host;         // the host of an absolute target, else empty
    std::string Query;        // after the first "?", else empty
};

Target ResolveTarget(std::string_view target);

// One "bytes=A-B", "bytes=A-" or "bytes=-N" span of a file of size bytes.
struct ByteRange {
    bool Satisfiable = false;
    std::int64_t First = 0;
    std::int64_t Last = 0;  // inclusive
};
// nullopt: no single byte span (ignored, the whole file is sent).
std::optional<ByteRange> ParseByteRange(std::string_view header, std::int64_t size);

}  // namespace tolvex::http
