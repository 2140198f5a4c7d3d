#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvex::request {

// The pieces of text a listing row is made of. A listing of 10,000 entries writes megabytes,
// so each writer puts its bytes at a cursor into room the caller has made beforehand and
// returns the cursor after them.

// Room a text may need once written by WriteHtmlEscaped / WriteLinkEncoded / WriteSizeText.
constexpr std::size_t HtmlEscapedRoom(std::size_t textSize) { return 6 * textSize; }
constexpr std::size_t LinkEncodedRoom(std::size_t nameSize) { return 3 * nameSize; }
constexpr std::size_t kSizeTextRoom = 32;

// A name as page text: & < > " ' written as entities, so no name can inject markup.
char* WriteHtmlEscaped(char* out, std::string_view text);

// A name as a link target: every byte other than A-Z a-z 0-9 - . _ ~ becomes %XX (the
// UTF-8 byte in hex), so the request for the link decodes back to exactly that name:
// "+", "%", "#", "?", "'" and ":" included.
char* WriteLinkEncoded(char* out, std::string_view name);

// A file size: whole KB ("0&nbsp;KB" up to 1023 bytes) below 1048576 bytes, whole MB from
// there on; always rounded down.
char* WriteSizeText(char* out, std::int64_t size);

// The text after the last "." of a file name (the last piece of SplitText at "."), the whole
// name when it has none; the icon is looked up by it.
std::string_view IconExtension(std::string_view fileName);

}  // namespace tolvex::request
