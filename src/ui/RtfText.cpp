#include "ui/RtfText.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/AsciiText.h"
#include "platform/CodePage.h"

namespace tolvex::ui {
namespace {

// The destinations whose content is not text of the document (a table, kept three to a line).
// clang-format off
constexpr std::array kSkippedDestinations = {
    std::string_view("fonttbl"),   std::string_view("colortbl"),  std::string_view("stylesheet"),
    std::string_view("info"),      std::string_view("pict"),      std::string_view("object"),
    std::string_view("header"),    std::string_view("footer"),    std::string_view("headerl"),
    std::string_view("headerr"),   std::string_view("headerf"),   std::string_view("footerl"),
    std::string_view("footerr"),   std::string_view("footerf"),   std::string_view("fldinst"),
    std::string_view("themedata"), std::string_view("colorschememapping"), std::string_view("datastore"),
    std::string_view("latentstyles"), std::string_view("listtable"), std::string_view("listoverridetable"),
    std::string_view("rsidtbl"),   std::string_view("generator"), std::string_view("xmlnstbl"),
    std::string_view("filetbl"),   std::string_view("revtbl"),    std::string_view("pgdsctbl"),
};
// clang-format on

bool IsSkippedDestination(std::string_view word) {
    // A linear scan over 27 names; each word is compared whole.
    for (std::string_view skipped : kSkippedDestinations) {
        if (word == skipped) {
            return true;
        }
    }
    return false;
}

void AppendCodePoint(std::string& out, std::uint32_t cp) {
    // Values above U+10FFFF and lone surrogate code points become U+FFFD, so this never writes an
    // invalid sequence.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = 0xFFFD;
    }
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // For example, U+0105 gives 0xC0|4 = 0xC4 and 0x80|0x05 = 0x85.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The bytes 0x80..0x9F of Windows-1252; the rest of its upper half is Latin-1.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The escape handling treats a negative result as "not a hex digit".
int HexDigit(char c) { return platform::DigitValue(c, 16); }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Reader {
public:
    explicit Reader(std::string_view rtf) : in_(rtf) {}

    // Sorts out braces, backslashes and plain characters; every other character except a line
    // break is a byte of text.
    std::string Run() {
        // The outermost state, which no '}' removes.
        groups_.push_back(State{});
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                State inner = groups_.back();
                inner.FirstInGroup = true;
                groups_.push_back(inner);
                continue;
            }
            if (c == '}') {
                ++pos_;
                // An unmatched '}' leaves the outermost state in place, so Current() always has a
                // group.
                if (groups_.size() > 1) {
                    groups_.pop_back();
                }
                continue;
            }
            if (c == '\\') {
                ++pos_;
                ControlItem();
                continue;
            }
            ++pos_;
            // Any text ends the chance of a destination word at the group's start.
            groups_.back().FirstInGroup = false;
            if (c == '\r' || c == '\n') {
                continue;  // line breaks of the file are not text
            }
            Byte(static_cast<unsigned char>(c));
        }
        // Bytes still gathered at the end are decoded, and a waiting high surrogate becomes
        // U+FFFD.
        FlushBytes();
        return std::move(out_);
    }

private:
    struct State {
        bool Skip = false;
        bool FirstInGroup = false;
        bool StarSeen = false;
        int FallbackLength = 1;  // \ucN
    };

    State& Current() { return groups_.back(); }

    void ControlItem() {
        // A backslash at the very end adds nothing.
        if (pos_ >= in_.size()) {
            return;
        }
        const char c = in_[pos_];
        if (!IsLetter(c)) {
            ++pos_;
            ControlSymbol(c);
            return;
        }
        const std::size_t wordStart = pos_;
        // Words longer than 32 letters are cut, and the remaining letters are then read as text.
        while (pos_ < in_.size() && IsLetter(in_[pos_]) && pos_ - wordStart < 32) {
            ++pos_;
        }
        const std::string_view word = in_.substr(wordStart, pos_ - wordStart);
        bool hasParameter = false;
        long parameter = 0;
        bool negative = false;
        // A '-' counts only when a digit follows; otherwise it stays in place and is read as text.
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        const std::size_t digitsStart = pos_;
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
            // More than ten digits is not a number RTF knows; the rest is dropped.
            if (pos_ - digitsStart < 10) {
                parameter = parameter * 10 + (in_[pos_] - '0');
            }
            ++pos_;
        }
        hasParameter = pos_ > digitsStart;
        if (negative) {
            parameter = -parameter;
        }
        if (pos_ < in_.size() && in_[pos_] == ' ') {
            ++pos_;  // the delimiter belongs to the word
        }
        ControlWord(word, hasParameter, parameter);
    }

    void ControlSymbol(char c) {
        State& state = Current();
        const bool first = state.FirstInGroup;
        state.FirstInGroup = false;
        switch (c) {
            // \* counts only right after '{'. It keeps the group's first-place flag, so the
            // destination word after it is still seen as first.
            case '*':
                if (first) {
                    state.StarSeen = true;
                    state.FirstInGroup = true;  // the destination word comes next
                }
                return;
            case '\'': {
                // A broken escape ("\'4" at the end, "\'zz") drops the hex digits it has.
                const int high = pos_ < in_.size() ? HexDigit(in_[pos_]) : -1;
                if (high < 0) {
                    return;
                }
                ++pos_;
                const int low = pos_ < in_.size() ? HexDigit(in_[pos_]) : -1;
                if (low < 0) {
                    return;
                }
                ++pos_;
                // For example, \'b9 gives 11*16+9 = 185, a byte gathered for the code page.
                Byte(static_cast<unsigned char>(high * 16 + low));
                return;
            }
            case '\\':
            case '{':
            case '}': Byte(static_cast<unsigned char>(c)); return;
            case '~': Text("\u00A0"); return;
            case '_': Text("-"); return;
            case '\r':
            case '\n':
                Text("\n");  // "\" before a line break is a paragraph
                return;
            default: return;  // \- (optional hyphen), \| and the rest add nothing
        }
    }

    void ControlWord(std::string_view word, bool hasParameter, long parameter) {
        State& state = Current();
        const bool first = state.FirstInGroup;
        state.FirstInGroup = false;
        // Only a word directly after '{' or '{\*' can open a skipped destination, and any word
        // marked with \* is skipped too.
        if (first && (state.StarSeen || IsSkippedDestination(word))) {
            // "{\*\something" we do not know, or a table: the whole group is left out.
            if (state.StarSeen && word == "shppict") {
                state.StarSeen = false;
                return;
            }
            state.Skip = true;
            return;
        }
        // \binN is followed by N raw bytes, which are jumped over whole and clamped to the end.
        // Comparing against the remaining length keeps pos_ + length from overflowing.
        if (word == "bin" && hasParameter && parameter > 0) {
            const auto length = static_cast<std::size_t>(parameter);
            pos_ = length >= in_.size() - pos_ ? in_.size() : pos_ + length;
            return;
        }
        if (word == "ansicpg" && hasParameter) {
            // Bytes gathered so far are decoded in the old code page before the new one applies.
            FlushBytes();
            codePage_ = parameter;
        } else if (word == "uc" && hasParameter) {
            state.FallbackLength = parameter < 0 ? 0 : (parameter > 8 ? 8 : static_cast<int>(parameter));
        } else if (word == "u" && hasParameter) {
            long cp = parameter;
            if (cp < 0) {
                cp += 65536;  // RTF writes code points above 32767 as negative 16-bit numbers
            }
            UnicodeChar(static_cast<std::uint32_t>(cp));
            SkipFallback(state.FallbackLength);
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
            Text("\n");
        } else if (word == "tab" || word == "cell") {
            Text("\t");
        } else if (word == "emdash") {
            Text("\u2014");
        } else if (word == "endash") {
            Text("\u2013");
        } else if (word == "bullet") {
            Text("\u2022");
        } else if (word == "lquote") {
            Text("\u2018");
        } else if (word == "rquote") {
            Text("\u2019");
        } else if (word == "ldblquote") {
            Text("\u201C");
        } else if (word == "rdblquote") {
            Text("\u201D");
        }
    }

    // The fallback of \uN: that many characters (a "\'xx" counts as one), never past the group.
    void SkipFallback(int count) {
        // Braces stop the skip, line breaks are passed over without counting, and any other
        // control word ends it.
        while (count > 0 && pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{' || c == '}') {
                return;
            }
            if (c == '\\') {
                if (pos_ + 1 < in_.size() && in_[pos_ + 1] == '\'') {
                    pos_ = pos_ + 4 <= in_.size() ? pos_ + 4 : in_.size();
                } else {
                    return;  // a control word ends the fallback
                }
            } else if (c == '\r' || c == '\n') {
                ++pos_;
                continue;
            } else {
                ++pos_;
            }
            --count;
        }
    }

    // ASCII flushes the gathered high bytes first so the text keeps its order. High bytes wait to
    // be decoded as one run.
    void Byte(unsigned char byte) {
        if (Current().Skip) {
            return;
        }
        if (byte < 0x80) {
            FlushBytes();
            out_.push_back(static_cast<char>(byte));
        } else {
            bytes_.push_back(static_cast<char>(byte));
        }
    }

    void Text(std::string_view utf8) {
        if (Current().Skip) {
            return;
        }
        FlushBytes();
        out_.append(utf8);
    }

    // Characters above U+FFFF come as two \uN, a surrogate pair.
    void UnicodeChar(std::uint32_t cp) {
        if (Current().Skip) {
            return;
        }
        // Only code-page bytes are flushed here, because FlushBytes would turn a waiting high
        // surrogate into U+FFFD.
        FlushCodePageBytes();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // Two high surrogates in a row: the first becomes U+FFFD and the new one waits.
            if (highSurrogate_ != 0) {
                AppendCodePoint(out_, 0xFFFD);
            }
            highSurrogate_ = cp;
            return;
        }
        if (cp >= 0xDC00 && cp <= 0xDFFF && highSurrogate_ != 0) {
            // For example, 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00);
        } else if (highSurrogate_ != 0) {
            AppendCodePoint(out_, 0xFFFD);
        }
        highSurrogate_ = 0;
        AppendCodePoint(out_, cp);
    }

    // Bytes of the upper half, decoded together in the document's code page.
    void FlushBytes() {
        // An ASCII byte, fixed text, \ansicpg or the end of input breaks a pair, so a waiting high
        // surrogate becomes U+FFFD.
        if (highSurrogate_ != 0) {
            highSurrogate_ = 0;
            AppendCodePoint(out_, 0xFFFD);
        }
        FlushCodePageBytes();
    }

    void FlushCodePageBytes() {
        if (bytes_.empty()) {
            return;
        }
        // 1252 is decoded here; the default 1250 and every other code page go to Cp1250ToUtf8.
        if (codePage_ == 1252) {
            for (char c : bytes_) {
                const auto byte = static_cast<unsigned char>(c);
                // Bytes 0x80..0x9F index the table from 0x80; bytes 0xA0..0xFF keep their own
                // value as the code point.
                AppendCodePoint(out_, byte < 0xA0 ? kCp1252High[byte - 0x80] : byte);
            }
        } else {
            out_.append(platform::Cp1250ToUtf8(bytes_));
        }
        bytes_.clear();
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::vector<State> groups_;
    std::string out_;
    std::string bytes_;
    // Until \ansicpg says otherwise, upper-half bytes are read as 1250.
    long codePage_ = 1250;
    // 0 means no high surrogate is waiting.
    std::uint32_t highSurrogate_ = 0;
};

}  // namespace

// Input shorter than five characters compares unequal, so it is not treated as RTF.
bool IsRtf(std::string_view document) { return document.substr(0, 5) == "{\\rtf"; }

// Each call reads with a fresh Reader, so no state carries over between documents.
std::string RtfToText(std::string_view document) { return Reader(document).Run(); }

}  // namespace tolvex::ui
