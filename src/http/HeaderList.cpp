/*
 * Stores one message's header block as a vector of raw lines and answers name look-ups over it. No
 * parsed form is kept: every look-up finds a line's name on demand through NameLength, which
 * searches the line for the trimmed Separator, so edits made through operator[] are seen at once.
 * ValueAt joins an entry with the continuation lines after it. SetHeader works the other way: it
 * builds "name + Separator + value", folds it through FoldText and WrapText into a first line plus
 * continuations, and blanks any CR or LF left in the pieces.
 */
#include "http/HeaderList.h"

#include <algorithm>

#include "platform/AsciiText.h"

namespace tolvex::http {

namespace {

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An empty entry is not a continuation, so it ends the run that ValueAt joins and
// RemoveContinuations erases.
bool IsContinuation(const std::string& line) { return !line.empty() && IsBlankOrTab(line.front()); }

std::string_view TrimmedSeparator(std::string_view separator) {
    // Only the end is trimmed, so the default ": " becomes the one-byte ":" that NameLength
    // searches for.
    while (!separator.empty() && platform::IsTrimmedByte(separator.back())) {
        separator.remove_suffix(1);
    }
    return separator;
}

// Position of separator in line as it reads after upper-casing (when !matchCase), or npos;
// no upper-cased copy of the line is made.
std::size_t FindSeparator(std::string_view line, std::string_view separator, bool matchCase) {
    if (separator.size() > line.size()) {
        return std::string_view::npos;
    }
    // The scan tries each start position in turn and returns the first match. Only the line's
    // bytes are upper-cased; the separator is compared exactly as given.
    for (std::size_t pos = 0; pos + separator.size() <= line.size(); ++pos) {
        std::size_t k = 0;
        while (k < separator.size() &&
               (matchCase ? line[pos + k] : platform::UpperAsciiLetter(line[pos + k])) == separator[k]) {
            ++k;
        }
        if (k == separator.size()) {
            return pos;
        }
    }
    return std::string_view::npos;
}

// A CR or LF inside a value set by the program (a Location built from a request path, say)
// would let the value forge header lines of its own or end the header block: it becomes a blank.
std::string WithoutLineBreaks(std::string line) {
    for (char& c : line) {
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return line;
}

}  // namespace

void HeaderList::Insert(std::size_t index, std::string line) {
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

void HeaderList::Delete(std::size_t index) { lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index)); }

std::size_t HeaderList::NameLength(std::size_t index) const {
    std::string_view separator = TrimmedSeparator(Separator);
    // Upper-casing the line changes nothing for a separator without letters (":"), so the
    // plain search finds the same place.
    bool plain = MatchCase || std::none_of(separator.begin(), separator.end(), IsAsciiLetter);
    std::size_t pos =
        plain ? std::string_view(lines_[index]).find(separator) : FindSeparator(lines_[index], separator, false);
    // A line without the separator reads as a name of length 0, so NameAt gives the empty name for
    // it.
    return pos == std::string_view::npos ? 0 : pos;
}

std::string HeaderList::NameAt(std::size_t index) const {
    std::string name = lines_[index].substr(0, NameLength(index));
    return MatchCase ? name : platform::UpperAsciiText(name);
}

std::string HeaderList::ValueAt(long index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= lines_.size()) {
        return {};
    }
    const std::string& line = lines_[static_cast<std::size_t>(index)];
    // The value starts one byte after the name. Example: "Host: example.org" has name length 4, so
    // the value taken from byte 5 is " example.org", and its leading blank is trimmed below.
    // "Host:" gives start 5, which equals the size, so the value is empty.
    std::size_t start = NameLength(static_cast<std::size_t>(index)) + 1;
    std::string value = start < line.size() ? line.substr(start) : std::string();
    // Each continuation loses its leading white space and is joined with one blank, unless the
    // text so far already ends in a blank or tab. Example: "X: a" followed by "   b" gives " a b",
    // which the trimming below turns into "a b".
    if (JoinContinuations) {
        for (std::size_t next = static_cast<std::size_t>(index) + 1;
             next < lines_.size() && IsContinuation(lines_[next]); ++next) {
            std::string_view piece = lines_[next];
            while (!piece.empty() && platform::IsTrimmedByte(piece.front())) {
                piece.remove_prefix(1);
            }
            if (!value.empty() && !IsBlankOrTab(value.back())) {
                value.push_back(' ');
            }
            value.append(piece);
        }
    }
    // The trim runs after joining, so an entry with nothing after its colon but a continuation "
    // b" yields "b".
    std::size_t first = 0;
    while (first < value.size() && platform::IsTrimmedByte(value[first])) {
        ++first;
    }
    value.erase(0, first);
    return value;
}

long HeaderList::FindHeader(std::string_view name) const {
    // The scan is linear and recomputes each name, so the first of several entries with the same
    // name wins.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (platform::SameTextIgnoringCase(std::string_view(lines_[i]).substr(0, NameLength(i)), name)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

std::string HeaderList::HeaderValue(std::string_view name) const { return ValueAt(FindHeader(name)); }

void HeaderList::CollectValues(std::string_view name, std::vector<std::string>& destination) const {
    // Every matching entry contributes, in entry order, and destination is not cleared first.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (platform::SameTextIgnoringCase(std::string_view(lines_[i]).substr(0, NameLength(i)), name)) {
            destination.push_back(ValueAt(static_cast<long>(i)));
        }
    }
}

void HeaderList::SetHeader(std::string_view name, std::string_view value) {
    long found = FindHeader(name);
    // An empty value means removal; when the header is absent as well, the list is left unchanged.
    if (value.empty()) {
        if (found >= 0) {
            if (FoldOnSet) {
                RemoveContinuations(static_cast<std::size_t>(found));
            }
            Delete(static_cast<std::size_t>(found));
        }
        return;
    }
    // A new header goes at the end as an empty entry, so both paths below can simply overwrite
    // lines_[index].
    if (found < 0) {
        lines_.emplace_back();
        found = static_cast<long>(lines_.size() - 1);
    }
    auto index = static_cast<std::size_t>(found);
    std::string line;
    line.reserve(name.size() + Separator.size() + value.size());
    line.append(name).append(Separator).append(value);
    if (!FoldOnSet) {
        lines_[index] = WithoutLineBreaks(std::move(line));
        return;
    }
    // The old value's continuations are erased before the new pieces go in, so none of them stays
    // attached to the new value.
    RemoveContinuations(index);
    std::vector<std::string> folded = FoldText(line);
    // FoldText splits only at CR LF pairs; a lone CR or LF left inside a piece becomes a blank
    // here.
    for (std::string& piece : folded) {
        piece = WithoutLineBreaks(std::move(piece));
    }
    // FoldText always returns at least one piece, so front() exists. The remaining pieces are
    // inserted right after the entry, in order.
    lines_[index] = std::move(folded.front());
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::make_move_iterator(folded.begin() + 1),
                  std::make_move_iterator(folded.end()));
}

void HeaderList::RemoveContinuations(std::size_t index) {
    std::size_t end = index + 1;
    while (end < lines_.size() && IsContinuation(lines_[end])) {
        ++end;
    }
    // Nothing is erased when the entry after index is not a continuation.
    if (index + 1 < end) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                     lines_.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

std::vector<std::string> HeaderList::FoldText(std::string_view line) const {
    // Most lines are shorter than the width and hold no line break: wrapping gives them back
    // as they are, so the byte-by-byte walk is spared.
    std::string wrapped;
    std::string_view rest = line;
    // A negative FoldWidth counts as 0, and then every line goes through WrapText.
    if (line.size() >= static_cast<std::size_t>(std::max(FoldWidth, 0)) ||
        line.find_first_of("\r\n") != std::string_view::npos) {
        // WrapText writes "\r\n " at each fold, so after the split below every later piece already
        // starts with a blank and gets no extra one.
        wrapped = WrapText(line, "\r\n ", " \t", FoldWidth);
        rest = wrapped;
    }
    std::vector<std::string> pieces;
    for (;;) {
        std::size_t cut = rest.find("\r\n");
        std::string_view piece = rest.substr(0, cut);
        // Trailing white space is cut from every piece. The first piece is kept even when empty;
        // later empty pieces, such as a CR LF with nothing after it, are dropped.
        while (!piece.empty() && platform::IsTrimmedByte(piece.back())) {
            piece.remove_suffix(1);
        }
        if (pieces.empty()) {
            pieces.emplace_back(piece);
        } else if (!piece.empty()) {
            // A CR LF the caller put into the value must not start a header line of its own (or
            // end the block with an empty line): every later piece is a continuation.
            std::string& continuation = pieces.emplace_back(IsBlankOrTab(piece.front()) ? "" : " ");
            continuation.append(piece);
        }
        if (cut == std::string_view::npos) {
            return pieces;
        }
        // cut + 2 steps past the CR LF pair.
        rest.remove_prefix(cut + 2);
    }
}

std::string WrapText(std::string_view line, std::string_view breakText, std::string_view breakChars, int width) {
    // Positions are counted from 1 as in the description of the routine; at(p) is the p-th byte.
    const std::size_t n = line.size();
    auto at = [&](std::size_t p) { return line[p - 1]; };
    auto isBreakChar = [&](char c) { return breakChars.find(c) != std::string_view::npos; };
    std::string result;
    result.reserve(n + n / 8);
    // column counts the bytes since the last break. A break is taken only when column has passed
    // width and the break position lies after lineStart, so a run without break characters is
    // never cut.
    long long column = 1;
    std::size_t lineStart = 1;
    std::size_t breakPos = 0;
    bool inQuotes = false;
    bool existingBreak = false;
    std::size_t p = 1;
    while (p <= n) {
        char c = at(p);
        // A complete breakText in the input counts as an existing break: the cursor jumps to its
        // last byte, and the break is taken at once without writing another breakText.
        if (!breakText.empty() && c == breakText.front()) {
            if (!inQuotes && line.substr(p - 1, breakText.size()) == breakText) {
                existingBreak = true;
                p += breakText.size() - 1;
                breakPos = p;
            }
        } else if (isBreakChar(c)) {
            if (!inQuotes) {
                breakPos = p;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        }
        ++p;
        ++column;
        // Example: "aaa bbb ccc" with width 5 and blank as the break character. When p reaches 6,
        // column is 6 and breakPos is 4, so "aaa " is written followed by breakText. "bbb " is
        // written the same way, and "ccc" is appended after the loop, giving "aaa \r\n bbb \r\n
        // ccc".
        if (!inQuotes && (existingBreak || (column > width && breakPos > lineStart))) {
            // The new column counts the bytes already read past the break.
            column = static_cast<long long>(p) - static_cast<long long>(breakPos);
            result.append(line.substr(lineStart - 1, breakPos - lineStart + 1));
            if (c != '"') {
                // The cursor steps over break characters, CR and LF that follow the break, so none
                // of them becomes the next break position.
                while (p <= n && (isBreakChar(at(p)) || at(p) == '\r' || at(p) == '\n')) {
                    ++p;
                }
            }
            // No breakText is added for an existing break, or when the break falls at or next to
            // the end of the line.
            if (!existingBreak && p < n) {
                result.append(breakText);
            }
            lineStart = breakPos + 1;
            existingBreak = false;
        }
    }
    // Whatever follows the last break is appended unchanged.
    if (lineStart <= n) {
        result.append(line.substr(lineStart - 1));
    }
    return result;
}

}  // namespace tolvex::http
