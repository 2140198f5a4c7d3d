#include <gtest/gtest.h>

#include <string>

#include "request/PathDecoding.h"

namespace tolvex::request {
namespace {

struct DecodeCase {
    const char* Input;
    std::string Expected;
};

class DecodeRequestPathTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeRequestPathTest, GivesDecodedPath) {
    EXPECT_EQ(DecodeRequestPath(GetParam().Input), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeRequestPathTest,
    ::testing::Values(
        DecodeCase{"/a%20b/", "/a b/"}, DecodeCase{"/a+b/", "/a b/"},
        DecodeCase{"/%41%4a%4A/", "/AJJ/"},
        // Łódź in UTF-8, escapes in either case, gives its Windows-1250 bytes
        DecodeCase{"/%c5%81%c3%b3d%c5%BA/", "/\xA3\xF3" "d\x9F/"},
        DecodeCase{"/%C5%81%C3%B3d%C5%ba/", "/\xA3\xF3" "d\x9F/"},
        // raw UTF-8 bytes (not escaped) are converted as well
        DecodeCase{"/\xC5\x81\xC3\xB3" "d\xC5\xBA/", "/\xA3\xF3" "d\x9F/"},
        // only the 18 letters: é keeps its UTF-8 bytes
        DecodeCase{"/caf%C3%A9/", "/caf\xC3\xA9/"},
        // a malformed escape leaves everything undecoded, "+" included
        DecodeCase{"/a+b/%zz", "/a+b/%zz"}, DecodeCase{"/a+b/%", "/a+b/%"},
        DecodeCase{"/x%4g", "/x%4g"}, DecodeCase{"/%20/%g0", "/%20/%g0"},
        DecodeCase{"/%C5%81/%", "/%C5%81/%"},
        // one hex digit at the very end is that digit's value
        DecodeCase{"/x%4", std::string("/x\x04", 3)}, DecodeCase{"/x%f", "/x\x0F"},
        DecodeCase{"/a%00b", std::string("/a\0b", 4)},
        DecodeCase{"/%2e%2e/plik.txt", "/../plik.txt"}, DecodeCase{"/a%5Cb/", "/a\\b/"},
        DecodeCase{"/a%7Cb/", "/a|b/"}, DecodeCase{"/%2B", "/+"}, DecodeCase{"*", "*"},
        DecodeCase{"", ""}));

struct LetterCase {
    const char* Name;
    std::string Utf8;
    std::string Cp1250;
};

TEST(ConvertPolishLettersTest, EachOfTheEighteenLetters) {
    const LetterCase letters[] = {
        {"C-acute", "\xC4\x86", "\xC6"},  {"c-acute", "\xC4\x87", "\xE6"},
        {"S-acute", "\xC5\x9A", "\x8C"},  {"s-acute", "\xC5\x9B", "\x9C"},
        {"A-ogonek", "\xC4\x84", "\xA5"}, {"a-ogonek", "\xC4\x85", "\xB9"},
        {"E-ogonek", "\xC4\x98", "\xCA"}, {"e-ogonek", "\xC4\x99", "\xEA"},
        {"O-acute", "\xC3\x93", "\xD3"},  {"o-acute", "\xC3\xB3", "\xF3"},
        {"L-stroke", "\xC5\x81", "\xA3"}, {"l-stroke", "\xC5\x82", "\xB3"},
        {"Z-dot", "\xC5\xBB", "\xAF"},    {"Z-acute", "\xC5\xB9", "\x8F"},
        {"z-acute", "\xC5\xBA", "\x9F"},  {"z-dot", "\xC5\xBC", "\xBF"},
        {"N-acute", "\xC5\x83", "\xD1"},  {"n-acute", "\xC5\x84", "\xF1"},
    };
    for (const LetterCase& letter : letters) {
        EXPECT_EQ(ConvertPolishLetters("x" + letter.Utf8 + "y"), "x" + letter.Cp1250 + "y") << letter.Name;
    }
}

TEST(ConvertPolishLettersTest, LaterPairsSeeWhatEarlierPairsProduced) {
    // pair 6 turns C4 85 into B9, and C5 B9 is the later pair 14 (Ź -> 8F)
    EXPECT_EQ(ConvertPolishLetters("\xC5\xC4\x85"), "\x8F");
    // pair 12 produces B3, but C3 B3 (pair 10) has already been applied
    EXPECT_EQ(ConvertPolishLetters("\xC3\xC5\x82"), "\xC3\xB3");
}

TEST(ConvertPolishLettersTest, OtherMultiByteCharactersStay) {
    EXPECT_EQ(ConvertPolishLetters("\xC3\xA9\xC4\x8D\xE2\x82\xAC"), "\xC3\xA9\xC4\x8D\xE2\x82\xAC");
}

}  // namespace
}  // namespace tolvex::request
