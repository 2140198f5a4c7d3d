#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "http/HeaderList.h"

namespace tolvex::http {

// The pieces of a request line: "get /a b HTTP/1.0" gives GET, "/a b", "HTTP/1.0".
struct RequestLine {
    std::string Command;  // letters a to z upper-cased
    std::string Target;   // may hold blanks; empty when the line has only a method
    std::string Version;  // after the last blank, as sent
};

// Throws CommandParseError for a line without a blank.
RequestLine SplitRequestLine(std::string_view line);

// A Content-Length value as a whole: decimal digits only. -1 for anything else (a sign, hex,
// a blank inside or around, nothing at all, beyond 63 bits).
std::int64_t ContentLengthValue(std::string_view value);

// What the Content-Length lines of a request say of its body. Two proxies must never read
// two different bodies out of one request, so every line and every item of a comma list must
// be the same plain decimal number; anything else makes the request invalid (400).
struct DeclaredLength {
    bool Present = false;  // false: the request has no body (without Transfer-Encoding)
    bool Valid = true;
    std::int64_t Bytes = 0;
};
DeclaredLength ContentLengthOf(const HeaderList& headers);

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
