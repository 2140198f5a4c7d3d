#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvex::request {

// Turning the request path as received into DecodedPath. Pure functions: every call works on
// its own texts only, so requests decoded at the same time never see each other's path.

// Percent-decoding: "+" becomes a blank, "%" and two hex digits become that byte, "%" and one
// hex digit at the very end become that digit's value. nullopt when any "%" is followed by
// anything else (or nothing): then nothing at all counts as decoded.
std::optional<std::string> PercentDecode(std::string_view path);

// The 18 Polish letters turned from their UTF-8 bytes into their Windows-1250 byte, pair
// after pair in a fixed order (a later pair sees what earlier pairs produced). Every other
// byte stays, so other non-ASCII characters keep their UTF-8 bytes.
std::string ConvertPolishLetters(std::string_view text);

// RequestPath -> DecodedPath: percent-decoding, then the letter conversion. A malformed
// escape leaves the path exactly as received (not even "+" is turned into a blank); the
// request goes on with it.
std::string DecodeRequestPath(std::string_view requestPath);

}  // namespace tolvex::request
