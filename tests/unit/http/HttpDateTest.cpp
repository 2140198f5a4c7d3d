/*
 * Checks FormatHttpDate and ParseHttpDate, which turn seconds since 1970 into the fixed GMT date
 * text and back; parsing also accepts two older layouts and refuses anything else.
 */
#include "http/HttpDate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolvex::http {
namespace {

TEST(HttpDate, FormatsInTheOneFormServersSend) {
    struct Case {
        std::int64_t Seconds;
        const char* Text;
    };
    // Zero, a leap day, the last second of 2099 and one second before 1970 all survive the round
    // trip.
    const Case cases[] = {{0, "Thu, 01 Jan 1970 00:00:00 GMT"},
                          {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
                          {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
                          {4102444799, "Thu, 31 Dec 2099 23:59:59 GMT"},
                          {-1, "Wed, 31 Dec 1969 23:59:59 GMT"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatHttpDate(c.Seconds), c.Text) << c.Seconds;
        EXPECT_EQ(ParseHttpDate(c.Text), std::optional<std::int64_t>(c.Seconds)) << c.Text;
    }
}

TEST(HttpDate, ReadsTheOlderFormsAndRefusesTheRest) {
    struct Case {
        const char* Text;
        std::optional<std::int64_t> Seconds;
    };
    // The dash form reads the two-digit year 94 as 1994, and the layout without a comma takes one
    // or two blanks before the day; another zone, an impossible day or hour, trailing text, a
    // missing weekday, and empty or quoted text all give nullopt.
    const Case cases[] = {
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Sun Nov 6 08:49:37 1994", 784111777},
        {"Sun, 06 Nov 1994 08:49:37 CET", std::nullopt},
        {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT trailing", std::nullopt},
        {"06 Nov 1994 08:49:37 GMT", std::nullopt},
        {"", std::nullopt},
        {"\"abc\"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseHttpDate(c.Text), c.Seconds) << c.Text;
    }
}

}  // namespace
}  // namespace tolvex::http
