#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvex::request {

// Turning the request path as received into DecodedPath. Pure functions: every call works on
// its own texts only, so requests decoded at the same time never see each other's path.

// Percent-decoding: "%" and two hex digits become that byte ("+" stays a plus sign: names
// like "C++ notatki.txt" open from a typed address; only "%20" is a blank), "%" and one
// hex digit at the very end become that digit's value. nullopt when any "%" is followed by
// anything else (or nothing): then nothing at all counts as decoded.
std::optional<std::string> PercentDecode(std::string_view path);

// A path that is valid UTF-8 as it is (every letter of every language, the names on disk);
// any other is read as Windows-1250, as the links of old pages and old clients send it, and
// converted to UTF-8.
std::string PathTextAsUtf8(std::string_view text);

// RequestPath -> DecodedPath: percent-decoding, then PathTextAsUtf8. A malformed escape
// leaves the path as received; the request goes on with it.
std::string DecodeRequestPath(std::string_view requestPath);

}  // namespace tolvex::request
