/*
 * Checks conversion between the CP1250 code page and UTF-8 in both directions, along with the
 * IsAscii and IsValidUtf8 checks. The system iconv converter serves as the reference for every
 * byte the code page defines.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

namespace tolvex::platform {
namespace {

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

// Covers only code points below U+10000, one to three bytes long, which is all the tests need
// since they stop at U+FFFF. For 0x81: 0xC0 | (0x81 >> 6) = 0xC2, then 0x80 | 0x01 = 0x81.
std::string EncodeUtf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// These are the bytes the tests treat as having no character in the code page. They are skipped in
// the iconv comparison and expected to become C1 controls instead.
const std::set<int> kUndefined = {0x81, 0x83, 0x88, 0x90, 0x98};

TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    for (int b = 0; b < 256; ++b) {
        const std::string utf8 = Cp1250ToUtf8(Byte(b));
        // The round trip must hold for every one of the 256 bytes, including the undefined ones.
        EXPECT_EQ(Utf8ToCp1250(utf8), Byte(b)) << "byte " << b;
    }
}

// The system's own converter is the reference for every byte the code page defines.
TEST(CodePage, DefinedBytesMatchTheSystemConverter) {
    iconv_t cd = iconv_open("UTF-8", "CP1250");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0x80; b < 256; ++b) {
        if (kUndefined.count(b) != 0) {
            continue;
        }
        char in[1] = {static_cast<char>(b)};
        char out[8] = {};
        char* inPtr = in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        // iconv returns (size_t)-1 on failure, and the number of bytes written is the buffer size
        // minus outLeft.
        ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1)) << b;
        EXPECT_EQ(Cp1250ToUtf8(Byte(b)), std::string(out, sizeof out - outLeft)) << "byte " << b;
    }
    iconv_close(cd);
}

// Bytes without a character keep their number as a C1 control, so they are never lost.
TEST(CodePage, UndefinedBytesBecomeC1Controls) {
    for (const int b : kUndefined) {
        EXPECT_EQ(Cp1250ToUtf8(Byte(b)), EncodeUtf8(static_cast<char32_t>(b)));
    }
}

TEST(CodePage, ExactlyTheCodePageCharactersAreAccepted) {
    int accepted = 0;
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp) {
        // Surrogates are skipped because EncodeUtf8 would produce sequences that are not valid
        // UTF-8.
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        const std::string utf8 = EncodeUtf8(cp);
        const auto converted = Utf8ToCp1250(utf8);
        if (!converted) {
            continue;
        }
        ++accepted;
        ASSERT_EQ(converted->size(), 1u) << "U+" << std::hex << static_cast<unsigned>(cp);
        EXPECT_EQ(Cp1250ToUtf8(*converted), utf8);
    }
    // Exactly 256 accepted code points, each converting to one byte and back, means every byte has
    // exactly one character and nothing else is accepted.
    EXPECT_EQ(accepted, 256);
}

TEST(CodePage, PolishText) {
    const std::string cp1250 = "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 \xAF\xD3\xA3\xC6 \xCA\x8C\xA5\x8F\xD1";
    const std::string utf8 = "Zażółć gęślą jaźń ŻÓŁĆ ĘŚĄŹŃ";
    EXPECT_EQ(Cp1250ToUtf8(cp1250), utf8);
    EXPECT_EQ(Utf8ToCp1250(utf8), cp1250);
}

TEST(CodePage, RefusesWhatItCannotExpress) {
    const std::string cases[] = {
        "\xE6\x97\xA5\xE6\x9C\xAC",  // Japanese
        "abc\xC2\x80",               // a C1 control that has no byte
        "\xF0\x9F\x98\x80",          // an emoji
        "\xC3",                      // truncated sequence
        "\xC0\xAF",                  // overlong "/"
        "\xE0\x80\xAF",              // overlong "/"
        "\xED\xA0\x80",              // surrogate
        "\xF4\x90\x80\x80",          // beyond U+10FFFF
        "\x80",                      // lone continuation byte
        "\xFF",
    };
    for (const auto& text : cases) {
        EXPECT_EQ(Utf8ToCp1250(text), std::nullopt) << text;
    }
}

TEST(CodePage, AsciiAndNulPassUnchanged) {
    // Built with a length of 6 so that the NUL byte stays inside the string.
    const std::string text("a\0b/\\c", 6);
    EXPECT_EQ(Cp1250ToUtf8(text), text);
    EXPECT_EQ(Utf8ToCp1250(text), text);
    EXPECT_TRUE(IsAscii(text));
    EXPECT_FALSE(IsAscii("\xB9"));
}

TEST(CodePage, ValidUtf8IsToldFromEverythingElse) {
    for (const std::string& text : std::initializer_list<std::string>{
             "", "abc", "żółw", "Привет", "日本", "caf\xC3\xA9", "\xF0\x9F\x90\xA2", "Ä…x", std::string("a\0b", 3)}) {
        EXPECT_TRUE(IsValidUtf8(text)) << text;
    }
    // The last two literals join into one four-byte string. They are split so that 'd' is not read
    // as part of the hex escape before it.
    for (const std::string& text : std::initializer_list<std::string>{
             "\xB9", "\xC4", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xFF", "a\xC5",
             "\xA3\xF3"
             "d\x9F"}) {
        EXPECT_FALSE(IsValidUtf8(text)) << text;
    }
}

}  // namespace
}  // namespace tolvex::platform
