#pragma once

#include <string>
#include <string_view>

namespace tolvex::ui {

// The news of a new version arrives as plain text or as RTF; the information window shows
// the text of either.

// True when the bytes are an RTF document (they open with "{\rtf").
bool IsRtf(std::string_view document);

// The text of an RTF document as UTF-8: paragraphs (\par, \line) become line feeds, \tab a
// tab, "\'xx" a character of the document's code page (\ansicpg, Windows-1250 unless it says
// 1252), \uN a Unicode character with its fallback skipped; font, colour and style tables,
// pictures, fields' instructions and other destinations are left out. Never fails: whatever
// cannot be read is skipped, and nesting of any depth costs no stack.
std::string RtfToText(std::string_view document);

}  // namespace tolvex::ui
