/*
 * Checks that LogRows splits loaded text into rows, appends and clears them, and that RowField
 * cuts a row into fields at each bar, giving an empty field wherever a field is empty or missing.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ui/LogRows.h"

namespace tolvex::ui {
namespace {

using ::testing::ElementsAre;

// Copies every row in index order through Count and Row, so each case can compare whole vectors.
std::vector<std::string> AllRows(const LogRows& rows) {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        all.emplace_back(rows.Row(i));
    }
    return all;
}

// CR, LF and CR LF each end one row. LF followed by CR counts as two ends and leaves an empty row
// between. A final line end adds no empty row after it, and a NUL stays part of the row.
TEST(LogRowsTest, LinesEndAtCrLfOrCrLf) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"CR LF", "a|b\r\nc|d\r\n", {"a|b", "c|d"}},
        {"LF and CR alone", "a\nb\rc", {"a", "b", "c"}},
        {"an empty line", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"NUL stays inside", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AllRows(LogRows::FromText(c.text)), c.rows);
    }
}

// Rows appended after loading keep their order, empty ones included, and Clear drops loaded and
// appended rows alike.
TEST(LogRowsTest, AppendedRowsFollowTheLoadedOnes) {
    LogRows rows = LogRows::FromText("1|x\r\n");
    rows.Append("2|y");
    rows.Append("");
    rows.Append("3|z");
    EXPECT_THAT(AllRows(rows), ElementsAre("1|x", "2|y", "", "3|z"));
    rows.Clear();
    EXPECT_EQ(rows.Count(), 0u);
}

TEST(LogRowsTest, FieldsAreCutAtEveryBar) {
    const std::string_view row = "192.168.1.10|09-12-2006 14:05|/a|b/|jan";
    const char* const fields[] = {"192.168.1.10", "09-12-2006 14:05", "/a", "b/", "jan", ""};
    // Index 5 is past the fifth and last field, so it gives an empty string rather than failing.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(RowField(row, i), fields[i]) << i;
    }
    // A trailing bar makes an empty field of its own, here at index 3.
    EXPECT_EQ(RowField("127.0.0.1|t|/|", 3), "");
    EXPECT_EQ(RowField("", 0), "");
}

}  // namespace
}  // namespace tolvex::ui
