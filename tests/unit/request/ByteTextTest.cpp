#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "request/ByteText.h"

namespace tolvex::request {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitTextTest, OnePieceMoreThanSeparators) {
    EXPECT_EQ(SplitText("", '.'), Pieces{""});
    EXPECT_EQ(SplitText("abc", '.'), Pieces{"abc"});
    EXPECT_EQ(SplitText("archive.tar.gz", '.'), (Pieces{"archive", "tar", "gz"}));
    EXPECT_EQ(SplitText(".htaccess", '.'), (Pieces{"", "htaccess"}));
    EXPECT_EQ(SplitText("notes.", '.'), (Pieces{"notes", ""}));
    EXPECT_EQ(SplitText("a..b", '.'), (Pieces{"a", "", "b"}));
    EXPECT_EQ(SplitText("/", '/'), (Pieces{"", ""}));
}

TEST(CountByteTest, CountsEveryOccurrence) {
    EXPECT_EQ(CountByte("", '/'), 0u);
    EXPECT_EQ(CountByte("/a//b/", '/'), 4u);
    EXPECT_EQ(CountByte(std::string("\0x\0", 3), '\0'), 2u);
}

TEST(ReplaceAllTest, SearchesAgainAfterEachReplacement) {
    EXPECT_EQ(ReplaceAll("abcabc", "b", ""), "acac");
    // removing the inner "ab" of "aabb" forms a new "ab", which goes too (one pass leaves "ab")
    EXPECT_EQ(ReplaceAll("aabb", "ab", ""), "");
    EXPECT_EQ(ReplaceAll("aabb", "ab", "a"), "aa");
    // a longer replacement still has the search start again: "ba" -> "aab" on "bba"
    EXPECT_EQ(ReplaceAll("bba", "ba", "aab"), "aaaabb");
    EXPECT_EQ(ReplaceAll("xyz", "", "q"), "xyz");
    EXPECT_EQ(ReplaceAll("", "a", "b"), "");
}

TEST(ReplaceAllTest, ReplacementHoldingThePatternEndsAfterOnePass) {
    EXPECT_EQ(ReplaceAll("a-a", "a", "aa"), "aa-aa");
    EXPECT_EQ(ReplaceAll("aab", "ab", "abab"), "aabab");
}

}  // namespace
}  // namespace tolvex::request
