/*
 * Tests HeaderList, which keeps raw header lines and derives names, values and lookups from them.
 * A name is the text before the first colon, upper-cased unless MatchCase is set. A value skips
 * leading blanks and, unless JoinContinuations is off, takes in following lines that start with a
 * blank or tab. SetHeader edits the lines in place and folds long values at FoldWidth when
 * FoldOnSet is on, while FoldText shows the split by itself.
 */
#include "http/HeaderList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvex::http {
namespace {

// The vector is taken by value so each line can be moved into the list.
HeaderList ListOf(std::vector<std::string> lines) {
    HeaderList list;
    for (std::string& line : lines) {
        list.Add(std::move(line));
    }
    return list;
}

TEST(HeaderList, NamesAreUpperCasedUpToTheColon) {
    // Without a colon, or on an empty line, the name is empty; with several colons only the text
    // before the first one counts.
    HeaderList list = ListOf({"Content-Length: 5", "Host : x", "no colon here", "", "a:b:c"});
    EXPECT_EQ(list.NameAt(0), "CONTENT-LENGTH");
    EXPECT_EQ(list.NameAt(1), "HOST ");
    EXPECT_EQ(list.NameAt(2), "");
    EXPECT_EQ(list.NameAt(3), "");
    EXPECT_EQ(list.NameAt(4), "A");
    EXPECT_EQ(list.FindHeader("Host"), -1) << "a blank before the colon is part of the name";
    // Setting MatchCase after the lines were added still changes what NameAt returns for them.
    list.MatchCase = true;
    EXPECT_EQ(list.NameAt(0), "Content-Length");
}

TEST(HeaderList, LookupIgnoresLetterCase) {
    HeaderList list = ListOf({"Accept: */*", "Content-Type: text/plain", ""});
    for (const char* name : {"content-type", "Content-Type", "CONTENT-TYPE", "cOnTeNt-TyPe"}) {
        EXPECT_EQ(list.FindHeader(name), 1) << name;
        EXPECT_EQ(list.HeaderValue(name), "text/plain") << name;
    }
    // Lookup compares whole names, so a prefix finds nothing, and a missing header's value is
    // empty.
    EXPECT_EQ(list.FindHeader("Content"), -1);
    EXPECT_EQ(list.HeaderValue("Missing"), "");
}

TEST(HeaderList, ValuesJoinTheirContinuations) {
    struct Case {
        std::vector<std::string> lines;
        std::string value;
    };
    // Joined pieces are separated by one blank, with the blanks at the join removed; leading
    // blanks of the value go while trailing ones on the last line stay; an empty line ends the
    // header, and a continuation of only tabs still adds the one blank.
    const Case cases[] = {
        {{"A: one", " two", "\tthree", "B: four"}, "one two three"},
        {{"A:", " abc"}, "abc"},
        {{"A:"}, ""},
        {{"A:   lead and trail  "}, "lead and trail  "},
        {{"A: one ", "  two"}, "one two"},
        {{"A: one", "", " not joined"}, "one"},
        {{"A:one", "\t\t"}, "one "},
    };
    for (const Case& c : cases) {
        HeaderList list = ListOf(c.lines);
        EXPECT_EQ(list.ValueAt(0), c.value) << c.lines[0];
    }
    HeaderList list = ListOf({"A: one", " two"});
    // An index of -1, as FindHeader returns on a miss, yields an empty value.
    EXPECT_EQ(list.ValueAt(-1), "");
    list.JoinContinuations = false;
    EXPECT_EQ(list.ValueAt(0), "one");
}

TEST(HeaderList, DuplicatesGiveTheFirstValueOrAllInOrder) {
    // The Cookie continuation belongs to the first value; CollectValues appends every case-blind
    // match after what the vector already holds, in line order.
    HeaderList list = ListOf({"Cookie: a=1", " b=2", "X: y", "cookie: c=3", ""});
    EXPECT_EQ(list.HeaderValue("Cookie"), "a=1 b=2");
    std::vector<std::string> values{"kept"};
    list.CollectValues("COOKIE", values);
    EXPECT_EQ(values, (std::vector<std::string>{"kept", "a=1 b=2", "c=3"}));
}

TEST(HeaderList, SetHeaderReplacesAppendsAndRemoves) {
    HeaderList list = ListOf({"Server: old", " continued", "Date: today", "server: second"});
    // Replacing writes the name as passed and drops the old continuation line, while a later
    // header of the same name is left untouched.
    list.SetHeader("SERVER", "new");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"SERVER: new", "Date: today", "server: second"}));

    // Unknown names are appended at the end in call order.
    list.SetHeader("X-First", "1");
    list.SetHeader("X-Second", "2");
    EXPECT_EQ(list[3], "X-First: 1");
    EXPECT_EQ(list[4], "X-Second: 2");

    // An empty value for an absent name adds nothing.
    list.SetHeader("Absent", "");
    EXPECT_EQ(list.Count(), 5U);

    list.Insert(1, " continuation of the first");
    // An empty value removes only the first match, together with its continuation line.
    list.SetHeader("server", "");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"Date: today", "server: second", "X-First: 1", "X-Second: 2"}));
}

TEST(HeaderList, WithoutFoldingALongValueStaysOnOneLine) {
    HeaderList list;
    list.FoldOnSet = false;
    std::string value;
    for (int i = 0; i < 40; ++i) {
        value += "word ";
    }
    value += "end";
    ASSERT_GT(value.size(), 200U);
    // With FoldOnSet off, a value of over 200 bytes stays on one line.
    list.SetHeader("X-Long", value);
    ASSERT_EQ(list.Count(), 1U);
    EXPECT_EQ(list[0], "X-Long: " + value);
}

TEST(HeaderList, FoldingSplitsAtTheLastBlankWithinTheWidth) {
    HeaderList list;
    const std::string line =
        "X-Words: alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
        "omicron pi rho sigma tau";
    list.SetHeader("X-Words",
                   "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho sigma tau");
    // The continuation line starts with a blank, and reading the value joins both pieces back into
    // the exact original.
    ASSERT_EQ(list.Count(), 2U);
    // The 78th column falls inside "nu": the line breaks at the blank before it.
    EXPECT_EQ(list[0], "X-Words: alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu");
    EXPECT_EQ(list[1], " nu xi omicron pi rho sigma tau");
    EXPECT_EQ(list.HeaderValue("x-words"), line.substr(9));
}

TEST(HeaderList, FoldTextPieces) {
    HeaderList list;
    // With width 10, a word that can't be broken stays whole past the width, blanks inside a
    // quoted string are not break points, an embedded CRLF forces a break, and a run of blanks at
    // a break is dropped, the next piece starting with one blank.
    list.FoldWidth = 10;
    struct Case {
        std::string line;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"short", {"short"}},
        {"aaaa bbbb cccc dddd", {"aaaa bbbb", " cccc dddd"}},
        {"aaaaaaaaaaaaaaaaaaaaaaaa", {"aaaaaaaaaaaaaaaaaaaaaaaa"}},
        {"k \"a b c d e f g h\" z", {"k", " \"a b c d e f g h\" z"}},
        {"one\r\n two", {"one", " two"}},
        {"aaaa    bbbb  cccc  dddd", {"aaaa", " bbbb", " cccc  dddd"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.FoldText(c.line), c.pieces) << c.line;
    }
}

TEST(HeaderList, ABreakInsideAValueCannotStartAHeaderOfItsOwn) {
    const char* values[] = {
        "/x\r\nSet-Cookie: forged=1\r\n\r\nbody",
        "/x\rSet-Cookie: forged=1",
        "/x\nSet-Cookie: forged=1\n\nbody",
    };
    // With and without folding, a CR, LF or CRLF in the value turns into a blank inside it: no
    // stored line holds a line break, every later line starts with a blank or tab, and no
    // Set-Cookie header appears.
    for (bool fold : {true, false}) {
        for (const char* value : values) {
            HeaderList list;
            list.FoldOnSet = fold;
            list.SetHeader("Location", value);
            for (std::size_t i = 0; i < list.Count(); ++i) {
                EXPECT_EQ(list[i].find_first_of("\r\n"), std::string::npos) << value;
                if (i > 0) {
                    EXPECT_TRUE(!list[i].empty() && (list[i][0] == ' ' || list[i][0] == '\t')) << value;
                }
            }
            EXPECT_EQ(list.FindHeader("Set-Cookie"), -1) << value;
            EXPECT_EQ(list.HeaderValue("Location").substr(0, 3), "/x ") << value;
        }
    }
}

TEST(HeaderList, NoFoldedPieceEndsInWhiteSpace) {
    HeaderList list;
    std::string value;
    for (int i = 0; i < 60; ++i) {
        // Word lengths cycle from 1 to 7 and every third word is followed by two blanks and a tab,
        // so breaks land on mixed runs of white space.
        value += std::string(static_cast<std::size_t>(i % 7 + 1), 'x') + (i % 3 == 0 ? "  \t" : " ");
    }
    list.SetHeader("X", value);
    ASSERT_GT(list.Count(), 2U);
    // Each piece fits 78 columns and ends in no blank or tab, and each continuation starts with
    // exactly one blank.
    for (std::size_t i = 0; i < list.Count(); ++i) {
        EXPECT_LE(list[i].size(), 78U);
        EXPECT_NE(list[i].back(), ' ');
        EXPECT_NE(list[i].back(), '\t');
        if (i > 0) {
            EXPECT_EQ(list[i][0], ' ');
            EXPECT_NE(list[i][1], ' ');
        }
    }
}

}  // namespace
}  // namespace tolvex::http
