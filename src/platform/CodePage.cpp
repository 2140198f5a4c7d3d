/*
 * Converts between Windows-1250 and UTF-8 using kHighHalf, which holds the code points of the 128
 * high bytes, and ReverseTable, its inverse built at compile time. Both directions return pure
 * ASCII text as a plain copy. Encoding appends UTF-8 for each byte through AppendUtf8. Decoding
 * walks the text with DecodeUtf8, which rejects malformed sequences, and maps each code point back
 * through the reverse table.
 */
#include "platform/CodePage.h"

#include <array>
#include <cstdint>

namespace tolvex::platform {

namespace {

// Code points of the bytes 0x80..0xFF. The five bytes the code page leaves undefined map to
// the C1 control of the same number, so that no byte is ever lost.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Reverse lookup: every mapped code point lies below U+2200, so a flat table of that size
// (8.5 KiB, built once) answers in one step; 0 means "no byte".
struct ReverseTable {
    // kLimit bounds every index: all table entries lie below it, so the constructor never writes
    // out of range.
    static constexpr std::uint32_t kLimit = 0x2200;
    std::array<std::uint8_t, kLimit> Byte{};

    // The constructor writes only bytes 0x80 and above, so 0 can safely mean "no byte"; ASCII code
    // points are handled before this lookup is reached.
    constexpr ReverseTable() {
        for (std::uint32_t i = 0; i < kHighHalf.size(); ++i) {
            Byte[kHighHalf[i]] = static_cast<std::uint8_t>(0x80 + i);
        }
    }
};

constexpr ReverseTable kReverse{};

// Three branches suffice because callers pass only ASCII or table entries, all below U+10000; for
// example U+0104 gives the bytes 0xC4 0x84.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at text[i], advancing i; false for anything malformed.
bool DecodeUtf8(std::string_view text, std::size_t& i, std::uint32_t& cp) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    std::uint32_t min;
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        // Continuation bytes (10xxxxxx) and lead bytes from 0xF8 up cannot start a sequence.
        return false;
    }
    // The length is checked before any continuation byte is read, so a sequence cut off at the end
    // never reads past the text.
    if (text.size() - i < length) {
        return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            return false;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80, and is refused;
    // surrogates and values above U+10FFFF are refused as well.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    // i advances only on success; on failure the callers give up on the whole text.
    i += length;
    return true;
}

}  // namespace

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string Cp1250ToUtf8(std::string_view cp1250) {
    if (IsAscii(cp1250)) {
        return std::string(cp1250);
    }
    std::string out;
    // Reserves twice the size, since each high byte becomes two or three UTF-8 bytes; text with
    // many three-byte characters still grows beyond this.
    out.reserve(cp1250.size() * 2);
    for (const char c : cp1250) {
        const auto b = static_cast<unsigned char>(c);
        AppendUtf8(out, b < 0x80 ? b : kHighHalf[b - 0x80]);
    }
    return out;
}

std::optional<std::string> Utf8ToCp1250(std::string_view utf8) {
    if (IsAscii(utf8)) {
        return std::string(utf8);
    }
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::uint32_t cp;
        if (!DecodeUtf8(utf8, i, cp)) {
            return std::nullopt;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        // Code points at or above kLimit, or below it without an entry, have no Windows-1250 byte.
        if (cp >= ReverseTable::kLimit || kReverse.Byte[cp] == 0) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(kReverse.Byte[cp]));
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // ASCII bytes are stepped over here without calling DecodeUtf8.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::uint32_t cp;
        if (!DecodeUtf8(text, i, cp)) {
            return false;
        }
    }
    return true;
}

}  // namespace tolvex::platform
