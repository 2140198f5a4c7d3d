#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "request/AccessLog.h"

namespace tolvex::request {
namespace {

std::tm At(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = 59;
    return t;
}

TEST(FormatLogLineTest, FourFieldsWithDayFirstDateAndMinutes) {
    EXPECT_EQ(FormatLogLine("192.168.1.10", At(2006, 12, 9, 14, 5), "/muzyka/rock/", "jan"),
              "192.168.1.10|09-12-2006 14:05|/muzyka/rock/|jan");
    EXPECT_EQ(FormatLogLine("127.0.0.1", At(2026, 1, 31, 0, 0), "/", ""), "127.0.0.1|31-01-2026 00:00|/|");
}

TEST(FormatLogLineTest, PipeStaysControlBytesAreEscaped) {
    // "|" from %7C stays (five fields); a line feed or carriage return cannot start a new line
    EXPECT_EQ(FormatLogLine("10.0.0.1", At(2026, 3, 4, 23, 59), "/a|b/", "x"), "10.0.0.1|04-03-2026 23:59|/a|b/|x");
    EXPECT_EQ(FormatLogLine("10.0.0.1", At(2026, 3, 4, 23, 59), "/a\nb\r", std::string("j\0\x1F\x7F\xB3", 5)),
              "10.0.0.1|04-03-2026 23:59|/a%0Ab%0D|j%00%1F\x7F\xB3");
}

}  // namespace
}  // namespace tolvex::request
