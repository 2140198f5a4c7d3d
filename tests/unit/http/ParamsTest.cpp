/*
 * Tests DecodeParam, which turns one percent-escaped, plus-for-blank piece into bytes, and
 * SplitParams, which cuts text at every ampersand and decodes each piece into a cleared vector.
 */
#include "http/Params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvex::http {
namespace {

TEST(DecodeParam, EscapesAndPlus) {
    struct Case {
        std::string piece;
        std::string decoded;
    };
    // A malformed escape drops the percent sign with up to two following characters, an escape of
    // zero is dropped, and a single hex digit at the very end still decodes.
    const Case cases[] = {
        {"", ""},
        {"plain=text", "plain=text"},
        {"%41", "A"},
        {"%2B", "+"},
        {"%2b+", "+ "},
        {"a+b=c+d", "a b=c d"},
        {"%e9%B3", "\xe9\xb3"},
        {"%FF", "\xff"},
        {"x%4", "x\x04"},
        {"%", ""},
        {"%zz", ""},
        {"%00", ""},
        {"%0", ""},
        {"a%4gb", "ab"},
        {"%%41", "1"},
        {"%+41", "1"},
        {"%20%20", "  "},
        {"%C4%85", "\xc4\x85"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeParam(c.piece), c.decoded) << c.piece;
    }
}

TEST(SplitParams, CutsAtEveryAmpersand) {
    struct Case {
        std::string text;
        std::vector<std::string> params;
    };
    // Empty text yields no params, while bare ampersands give empty ones; line breaks stay inside
    // a piece.
    const Case cases[] = {
        {"", {}},
        {"a=1&b=2", {"a=1", "b=2"}},
        {"&", {"", ""}},
        {"a&&b&", {"a", "", "b", ""}},
        {"x=%41+b&y=%26", {"x=A b", "y=&"}},
        {"a=1&b=2\r\nc=3", {"a=1", "b=2\r\nc=3"}},
    };
    for (const Case& c : cases) {
        // The vector starts non-empty to show that SplitParams clears it.
        std::vector<std::string> params{"left over"};
        SplitParams(c.text, params);
        EXPECT_EQ(params, c.params) << c.text;
    }
}

}  // namespace
}  // namespace tolvex::http
