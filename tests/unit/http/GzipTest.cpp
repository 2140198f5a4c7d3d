/*
 * Tests GzipCompress by unpacking its output with a gzip reader, and tests how
 * Response::ReadConditions reads Accept-Encoding into Asked.AcceptsGzip.
 */
#include "http/Gzip.h"

#include <gtest/gtest.h>

#include <string>

#include "http/HeaderList.h"
#include "http/Response.h"
#include "support/Gunzip.h"

namespace tolvex::http {
namespace {

using testing::Gunzip;

TEST(GzipCompress, GivesOneGzipMemberOfTheBytes) {
    std::string listing;
    for (int i = 0; i < 10000; ++i)
        listing += "<tr><td><a href=\"plik" + std::to_string(i) + ".txt\">x</a></td></tr>\n";
    // The inputs cover empty input, a NUL byte and a large repetitive listing.
    for (const std::string& bytes : {std::string(), std::string("a"), std::string("\0\xff", 2), listing}) {
        const std::string gzipped = GzipCompress(bytes);
        // A gzip member is at least 18 bytes, a 10-byte header plus an 8-byte trailer, and it
        // starts with 1f 8b.
        ASSERT_GE(gzipped.size(), 18u);
        EXPECT_EQ(gzipped.substr(0, 2), "\x1f\x8b");
        EXPECT_EQ(Gunzip(gzipped), bytes);
    }
    // The repeated rows must shrink to under a fifth of their size.
    EXPECT_LT(GzipCompress(listing).size(), listing.size() / 5);
}

TEST(ResponseConditions, AcceptEncodingTakesGzipOnlyWithAQAboveZero) {
    struct Case {
        const char* Value;
        bool Gzip;
    };
    // Only "gzip", "x-gzip" or "*" count, in any letter case. A q of 0, in any number of decimals,
    // refuses. "*" counts only when gzip is not named.
    const Case cases[] = {
        {"gzip", true},
        {"gzip, deflate, br", true},
        {"deflate, GZIP;q=0.5", true},
        {"x-gzip", true},
        {"*", true},
        {"br;q=1, *;q=0.1", true},
        {"", false},
        {"identity", false},
        {"deflate, br", false},
        {"gzip;q=0", false},
        {"gzip; q=0.000", false},
        {"gzip;q=0, *", false},  // named with 0: the "*" does not bring it back
        {"*;q=0", false},
        {"gzipx", false},
    };
    for (const Case& c : cases) {
        HeaderList headers;
        headers.Add(std::string("Accept-Encoding: ") + c.Value);
        // A Response with no connection is enough to read the request headers.
        Response response(nullptr);
        response.ReadConditions(headers);
        EXPECT_EQ(response.Asked.AcceptsGzip, c.Gzip) << c.Value;
    }
}

}  // namespace
}  // namespace tolvex::http
