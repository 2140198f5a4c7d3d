#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvex {

// The pieces of text a listing row is made of, each appended to the page being built.

// A name as page text: & < > " ' written as entities, so no name can inject markup.
void AppendHtmlEscaped(std::string& out, std::string_view text);

// A name as a link target: every byte other than A-Z a-z 0-9 - . _ ~ becomes %XX (the
// Windows-1250 byte in hex), so the request for the link decodes back to exactly that name:
// "+", "%", "#", "?", "'" and ":" included.
void AppendLinkEncoded(std::string& out, std::string_view name);

// A file size: whole KB ("0&nbsp;KB" up to 1023 bytes) below 1048576 bytes, whole MB from
// there on; always rounded down.
void AppendSizeText(std::string& out, std::int64_t size);

// The text after the last "." of a file name (the last piece of SplitText at "."), the whole
// name when it has none; the icon is looked up by it.
std::string_view IconExtension(std::string_view fileName);

}  // namespace tolvex
