#include "platform/ShortDate.h"

#include <langinfo.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace tolvex::platform {
namespace {

// The test program keeps the "C" locale, whose short date "%m/%d/%y" is given as ISO dates
// instead. The time zone is a rule
// with daylight saving time, so days of 23 and 25 hours are part of the check.
class ShortDate : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }

    static std::string Reference(std::int64_t t) {
        const auto time = static_cast<std::time_t>(t);
        std::tm local{};
        ::localtime_r(&time, &local);
        char buffer[64];
        const std::string format = ShortDateFormat(std::setlocale(LC_TIME, nullptr), ::nl_langinfo(D_FMT));
        return std::string(buffer, std::strftime(buffer, sizeof buffer, format.c_str(), &local));
    }

    // Each run on a fresh thread: the per-thread cache starts empty.
    template <class F>
    static void OnFreshThread(F f) {
        std::thread(f).join();
    }
};

TEST_F(ShortDate, LocaleFormatDateOnly) {
    OnFreshThread([] {
        EXPECT_EQ(FormatShortDate(0), "1970-01-01");
        EXPECT_EQ(FormatShortDate(1'700'000'000), "2023-11-14");
        EXPECT_EQ(FormatShortDate(-86400 * 2), "1969-12-30");
    });
}

TEST_F(ShortDate, PlainCLocalesWriteIsoDates) {
    struct Case {
        const char* Locale;
        const char* LocaleFormat;
        const char* Expected;
    };
    const Case cases[] = {
        {"C", "%m/%d/%y", "%Y-%m-%d"},
        {"POSIX", "%m/%d/%y", "%Y-%m-%d"},
        {"C.UTF-8", "%m/%d/%y", "%Y-%m-%d"},
        {"pl_PL.UTF-8", "%d.%m.%Y", "%d.%m.%Y"},
        {"en_US.UTF-8", "%m/%d/%Y", "%m/%d/%Y"},
        {"de_DE.UTF-8", "", "%Y-%m-%d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortDateFormat(c.Locale, c.LocaleFormat), c.Expected) << c.Locale;
    }
}

// Every moment of a spring and an autumn week, in uneven steps and in both directions, gets
// the same date as a direct conversion: the cache never answers for the wrong day.
TEST_F(ShortDate, SameAsDirectConversionAcrossDaylightSavingChanges) {
    for (const std::int64_t start : {std::int64_t{1711580000}, std::int64_t{1729900000}}) {
        OnFreshThread([start] {
            for (std::int64_t t = start; t < start + 7 * 86400; t += 599) {
                ASSERT_EQ(FormatShortDate(t), Reference(t)) << t;
            }
            for (std::int64_t t = start + 7 * 86400; t > start; t -= 1201) {
                ASSERT_EQ(FormatShortDate(t), Reference(t)) << t;
            }
        });
    }
}

TEST_F(ShortDate, MidnightEdges) {
    OnFreshThread([] {
        // 2024-06-10 00:00:00 CEST is 2024-06-09 22:00:00 UTC.
        const std::int64_t midnight = 1717970400;
        for (const std::int64_t t :
             {midnight - 1, midnight, midnight + 1, midnight - 1, midnight + 86399, midnight + 86400, midnight}) {
            EXPECT_EQ(FormatShortDate(t), Reference(t)) << t;
        }
    });
}

}  // namespace
}  // namespace tolvex::platform
