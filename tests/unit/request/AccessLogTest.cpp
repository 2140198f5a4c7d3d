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

TEST(FormatLogLineTest, NoRequestCanForgeALineOrAField) {
    // "|" from %7C would make a fifth field: "/pub/a.txt|jan" by nobody would read as jan's
    EXPECT_EQ(FormatLogLine("10.0.0.1", At(2026, 3, 4, 23, 59), "/pub/a.txt|jan", ""),
              "10.0.0.1|04-03-2026 23:59|/pub/a.txt%7Cjan|");
    EXPECT_EQ(FormatLogLine("10.0.0.1", At(2026, 3, 4, 23, 59), "/a", "x|y"), "10.0.0.1|04-03-2026 23:59|/a|x%7Cy");
    // a line feed or carriage return cannot start a new line; 127 is a control byte too
    EXPECT_EQ(FormatLogLine("10.0.0.1", At(2026, 3, 4, 23, 59), "/a\nb\r", std::string("j\0\x1F\x7F", 4)),
              "10.0.0.1|04-03-2026 23:59|/a%0Ab%0D|j%00%1F%7F");
}

TEST(FormatLogLineTest, NamesAndLoginsOfEveryLanguageStayReadable) {
    EXPECT_EQ(FormatLogLine("::1", At(2026, 3, 4, 23, 59), "/Привет/日本 café.txt", "żółw"),
              "::1|04-03-2026 23:59|/Привет/日本 café.txt|żółw");
}

}  // namespace
}  // namespace tolvex::request
