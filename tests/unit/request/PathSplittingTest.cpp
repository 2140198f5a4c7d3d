/*
 * Checks SplitRequestPath on already decoded paths. It gives the first segment, the last segment
 * (empty after a trailing slash) and a folder sub path. The sub path is what follows the first
 * segment with '/' turned into '\'; a lone segment without a trailing slash is its own sub path.
 * Only '/' separates segments. A ".." anywhere in the first segment replaces the decoded path with
 * "\" and empties the first segment.
 */
#include <gtest/gtest.h>

#include <string>

#include "request/PathDecoding.h"
#include "request/PathSplitting.h"

namespace tolvex::request {
namespace {

// One table row. DecodedAfter differs from Decoded only in rows where the ".." rule rewrote the
// path.
struct SplitCase {
    std::string Decoded;
    std::string DecodedAfter;
    std::string First;
    std::string Last;
    std::string SubPath;
};

class SplitRequestPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitRequestPathTest, GivesTheFourValues) {
    const SplitCase& c = GetParam();
    const RequestPathParts parts = SplitRequestPath(c.Decoded);
    EXPECT_EQ(parts.DecodedPath, c.DecodedAfter);
    EXPECT_EQ(parts.FirstSegment, c.First);
    EXPECT_EQ(parts.LastSegment, c.Last);
    EXPECT_EQ(parts.FolderSubPath, c.SubPath);
    // The expected flag is derived from whether DecodedPath changed, so every row also checks
    // ParentRuleApplied.
    EXPECT_EQ(parts.ParentRuleApplied, c.DecodedAfter != c.Decoded);
}

// "/muzyka" gives "muzyka" as both first and last segment and "\muzyka" as sub path.
// "/muzyka/../../" keeps its dots because the rule looks only at the first segment.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitRequestPathTest,
    ::testing::Values(SplitCase{"/", "/", "", "", "\\"}, SplitCase{"/muzyka/", "/muzyka/", "muzyka", "", "\\"},
                      SplitCase{"/muzyka/rock/", "/muzyka/rock/", "muzyka", "", "\\rock\\"},
                      SplitCase{"/muzyka/rock/a.mp3", "/muzyka/rock/a.mp3", "muzyka", "a.mp3", "\\rock\\a.mp3"},
                      SplitCase{"/muzyka", "/muzyka", "muzyka", "muzyka", "\\muzyka"},
                      SplitCase{"/plik.txt", "/plik.txt", "plik.txt", "plik.txt", "\\plik.txt"},
                      SplitCase{"*", "*", "", "*", "\\*"}, SplitCase{"//x", "//x", "", "x", "\\x"},
                      // a backslash from "%5C" is no separator for the split
                      SplitCase{"/a\\b/", "/a\\b/", "a\\b", "", "\\"},
                      SplitCase{"/a/b\\c/d", "/a/b\\c/d", "a", "d", "\\b\\c\\d"},
                      // the ".." rule: only the first segment counts
                      SplitCase{"/../plik.txt", "\\", "", "plik.txt", "\\plik.txt"},
                      SplitCase{"/docs..old/", "\\", "", "", "\\"}, SplitCase{"/..../", "\\", "", "", "\\"},
                      SplitCase{"/..", "\\", "", "..", "\\.."},
                      SplitCase{"/muzyka/../../", "/muzyka/../../", "muzyka", "", "\\..\\..\\"}));

// A thousand-byte segment comes through whole in every one of the three outputs.
TEST(SplitRequestPathTest, LongSegmentsStayWhole) {
    const std::string name(1000, 'n');
    const RequestPathParts parts = SplitRequestPath("/" + name + "/" + name);
    EXPECT_EQ(parts.FirstSegment, name);
    EXPECT_EQ(parts.LastSegment, name);
    EXPECT_EQ(parts.FolderSubPath, "\\" + name);
}

// The rule sees decoded text, so "%2e%2e" triggers it only after DecodeRequestPath has turned it
// into "..".
TEST(SplitRequestPathTest, EscapedDotsTriggerTheRuleAfterDecoding) {
    const RequestPathParts parts = SplitRequestPath(DecodeRequestPath("/%2e%2e/plik.txt"));
    EXPECT_EQ(parts.DecodedPath, "\\");
    EXPECT_EQ(parts.FirstSegment, "");
    EXPECT_EQ(parts.LastSegment, "plik.txt");
}

}  // namespace
}  // namespace tolvex::request
