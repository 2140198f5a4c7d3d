/*
 * Drives the request-reading helpers through tables of cases: splitting a request line, reading a
 * declared body length from one value or from a whole HeaderList, resolving a target into path,
 * host and query, and parsing a Range header against a ten-byte resource. Each row is passed to
 * the function under test and every field of the result is compared. The input is streamed into
 * each failure message so that it names the row that failed.
 */
#include "http/RequestReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/Error.h"

namespace tolvex::http {
namespace {

TEST(SplitRequestLine, MethodTargetAndVersion) {
    struct Case {
        const char* line;
        const char* command;
        const char* target;
        const char* version;
    };
    // The command runs to the first blank and the version starts after the last blank, so "GET /"
    // gives an empty target and "/" as its version. Only the ASCII letters of the command are
    // upper-cased; other bytes stay as they are.
    const Case cases[] = {
        {"GET /index.html HTTP/1.1", "GET", "/index.html", "HTTP/1.1"},
        {"get /a HTTP/1.0", "GET", "/a", "HTTP/1.0"},
        {"GET /", "GET", "", "/"},
        {"POST /a b c HTTP/1.0", "POST", "/a b c", "HTTP/1.0"},
        {"hEaD  HTTP/1.0", "HEAD", "", "HTTP/1.0"},
        {"GET / ", "GET", "/", ""},
        {"m\xe9thod / v", "M\xe9THOD", "/", "v"},
    };
    for (const Case& c : cases) {
        RequestLine line = SplitRequestLine(c.line);
        EXPECT_EQ(line.Command, c.command) << c.line;
        EXPECT_EQ(line.Target, c.target) << c.line;
        EXPECT_EQ(line.Version, c.version) << c.line;
    }
}

TEST(SplitRequestLine, NoBlankIsAParsingError) {
    // A line without any blank has nothing to split, so it must throw CommandParseError with this
    // exact text. FAIL is reached only when nothing is thrown.
    for (const char* line : {"GET", ""}) {
        try {
            SplitRequestLine(line);
            FAIL() << line;
        } catch (const CommandParseError& e) {
            EXPECT_STREQ(e.what(), "Error in parsing command.");
        }
    }
}

TEST(ContentLengthValue, PlainDecimalOrNothing) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // Only unsigned decimal digits are read, and leading zeros are allowed. Anything else, or a
    // value past 64 bits, gives -1. The five-billion row shows the result is not held in 32 bits.
    const Case cases[] = {
        {"7", 7},
        {"0", 0},
        {"007", 7},
        {"5000000000", 5000000000},
        {"+12", -1},
        {"-3", -1},
        {"$1F", -1},
        {"x10", -1},
        {"0x25", -1},
        {"0X1a", -1},
        {"7 ", -1},
        {"1 2", -1},
        {"", -1},
        {"abc", -1},
        {"1.5", -1},
        {"99999999999999999999", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContentLengthValue(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(ContentLengthOf, OneValueOverEveryLine) {
    struct Case {
        std::vector<std::string> lines;
        bool present;
        bool valid;
        std::int64_t bytes;
    };
    // Header names match in any case, and blanks around a value are trimmed. Every value must
    // agree, whether on separate lines or in a comma list; otherwise Present stays true, Valid is
    // false and Bytes is 0.
    const Case cases[] = {
        {{}, false, true, 0},
        {{"Content-Length: 40"}, true, true, 40},
        {{"Content-Length:  40 "}, true, true, 40},
        {{"Content-Length: 40", "content-length: 40"}, true, true, 40},
        {{"Content-Length: 40, 40"}, true, true, 40},
        {{"Content-Length: 0", "Content-Length: 40"}, true, false, 0},
        {{"Content-Length: 0, 40"}, true, false, 0},
        {{"Content-Length: 0x25"}, true, false, 0},
        {{"Content-Length: +5"}, true, false, 0},
        {{"Content-Length: 4 0"}, true, false, 0},
        {{"Content-Length:"}, true, false, 0},
    };
    for (const Case& c : cases) {
        HeaderList headers;
        for (const std::string& line : c.lines) {
            headers.Add(line);
        }
        const DeclaredLength declared = ContentLengthOf(headers);
        const std::string shown = c.lines.empty() ? "none" : c.lines[0] + (c.lines.size() > 1 ? " + " + c.lines[1] : "");
        EXPECT_EQ(declared.Present, c.present) << shown;
        EXPECT_EQ(declared.Valid, c.valid) << shown;
        EXPECT_EQ(declared.Bytes, c.bytes) << shown;
    }
}

TEST(ResolveTarget, PathHostAndQuery) {
    struct Case {
        const char* target;
        const char* path;
        const char* host;
        const char* query;
    };
    // Only the part after the last '#' is dropped. Backslashes become slashes, percent escapes
    // stay encoded, and an absolute URL yields its host without the port.
    const Case cases[] = {
        {"/", "/", "", ""},
        {"", "/", "", ""},
        {"/a/b.html", "/a/b.html", "", ""},
        {"a\\b.txt", "/a/b.txt", "", ""},
        {"/x/page.html#top", "/x/page.html", "", ""},
        {"/d#x/f#y", "/d#x/f", "", ""},
        {"/d/", "/d/", "", ""},
        {"/%41b", "/%41b", "", ""},
        {"http://h:8080/d/f", "/d/f", "h", ""},
        {"http://h", "/", "h", ""},
        {"*", "*", "", ""},
        {"/s?a=1&b=2", "/s", "", "a=1&b=2"},
        {"/s?", "/s", "", ""},
        {"*?x", "*", "", "x"},
    };
    for (const Case& c : cases) {
        Target target = ResolveTarget(c.target);
        EXPECT_EQ(target.RequestPath, c.path) << c.target;
        EXPECT_EQ(target.Host, c.host) << c.target;
        EXPECT_EQ(target.Query, c.query) << c.target;
    }
}

TEST(ParseByteRange, SpansOfATenByteFile) {
    struct Case {
        const char* header;
        bool recognised;
        bool satisfiable;
        std::int64_t first;
        std::int64_t last;
    };
    // With a size of 10 the last byte is 9, so ends past it clamp to 9, and the suffix "-4" gives
    // 10 - 4 = 6 through 9. A start at or past 10, or an empty suffix, is recognised but
    // unsatisfiable.
    const Case cases[] = {
        {"bytes=0-3", true, true, 0, 3},
        {"bytes=2-", true, true, 2, 9},
        {"bytes=-4", true, true, 6, 9},
        {"bytes=-40", true, true, 0, 9},
        {"bytes=5-100", true, true, 5, 9},
        // positions too large for 64 bits lie past every end
        {"bytes=0-999999999999999999999", true, true, 0, 9},
        {"bytes=-999999999999999999999", true, true, 0, 9},
        {"bytes=999999999999999999999-", true, false, 0, 0},
        {"bytes=+1-2", false, false, 0, 0},
        {"bytes=10-", true, false, 0, 0},
        {"bytes=-0", true, false, 0, 0},
        {"bytes=4-2", false, false, 0, 0},
        {"bytes=0-1,4-5", false, false, 0, 0},
        {"items=0-1", false, false, 0, 0},
        {"bytes=a-b", false, false, 0, 0},
        {"bytes=-", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::optional<ByteRange> range = ParseByteRange(c.header, 10);
        // A mismatch here stops the test, since the other fields mean nothing once recognition is
        // wrong.
        ASSERT_EQ(range.has_value(), c.recognised) << c.header;
        if (range) {
            EXPECT_EQ(range->Satisfiable, c.satisfiable) << c.header;
            if (range->Satisfiable) {
                EXPECT_EQ(range->First, c.first) << c.header;
                EXPECT_EQ(range->Last, c.last) << c.header;
            }
        }
    }
}

}  // namespace
}  // namespace tolvex::http
