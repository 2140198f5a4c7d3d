/*
 * Tests both halves of access logging: FormatLogLine, which turns an address, a local time, a path
 * and a login into one "|"-separated line, and AccessLogFile, which appends lines ended by CR LF
 * to logs/access.log under the application folder. The line tests cover the date layout, the fifth
 * field for status 401, escaping of separators and control bytes, and the 2048-byte cut of each
 * field. The file tests run in a fresh TempFolder and cover rotation into access.log.1, following
 * whatever file the path names, and refusing anything that is not a regular file.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <future>
#include <string>

#include "request/AccessLog.h"
#include "support/TempFolder.h"

namespace tolvex::request {
namespace {

// Seconds are set to 59, so the expected "HH:MM" texts show that seconds are dropped and not
// rounded up into the next minute.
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

// A refused login is marked as such; every other answer keeps the four fields.
TEST(FormatLogLineTest, ARefusedLoginGetsAFifthField) {
    struct Case {
        int Status;
        const char* Line;
    };
    for (const Case c : {Case{401, "10.0.0.1|04-03-2026 23:59|/praca/|jan|401"},
                         Case{200, "10.0.0.1|04-03-2026 23:59|/praca/|jan"},
                         Case{404, "10.0.0.1|04-03-2026 23:59|/praca/|jan"},
                         Case{500, "10.0.0.1|04-03-2026 23:59|/praca/|jan"}}) {
        EXPECT_EQ(FormatLogLine("10.0.0.1", At(2026, 3, 4, 23, 59), "/praca/", "jan", c.Status), c.Line) << c.Status;
    }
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

// Bytes of 128 and above pass through as they are, so UTF-8 names keep their letters; only "|" and
// bytes below 32 or equal to 127 are escaped in these tests.
TEST(FormatLogLineTest, NamesAndLoginsOfEveryLanguageStayReadable) {
    EXPECT_EQ(FormatLogLine("::1", At(2026, 3, 4, 23, 59), "/Привет/日本 café.txt", "żółw"),
              "::1|04-03-2026 23:59|/Привет/日本 café.txt|żółw");
}

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The path and login fields of a line made with these (the date is fixed).
std::pair<std::string, std::string> WrittenFields(const std::string& path, const std::string& login) {
    // The line is "address|date|path|login". The path starts after the second "|" and the login
    // after the third, which works because an escaped field holds no raw "|".
    const std::string line = FormatLogLine("1.2.3.4", At(2026, 1, 2, 3, 4), path, login);
    const std::size_t pathStart = line.find('|', line.find('|') + 1) + 1;
    const std::size_t loginStart = line.find('|', pathStart) + 1;
    return {line.substr(pathStart, loginStart - 1 - pathStart), line.substr(loginStart)};
}

TEST(FormatLogLineTest, FieldsAreCutTo2048BytesAsWrittenNeverInsideAnEscapeOrALetter) {
    struct Case {
        std::string Field;
        std::string Written;
    };
    const std::string a2048(2048, 'a');
    // The limit counts written, escaped bytes. 1000 "|" become 682 escapes of 3 bytes, 2046 bytes,
    // because a 683rd would end at 2049. 2045 "a" plus "%0A" is exactly 2048 and fits, while after
    // 2046 "a" it would need 2049. A two-byte "ż" after 2047 "a" would end at 2049 and is left
    // out; after 2046 it ends at 2048 and stays.
    const Case cases[] = {
        {a2048, a2048},
        {a2048 + "b", a2048},
        {std::string(65536, 'x'), std::string(2048, 'x')},
        // an escape of three bytes that would end past the limit is left out whole
        {std::string(2046, 'a') + "\n", std::string(2046, 'a')},
        {std::string(2047, 'a') + "\n", std::string(2047, 'a')},
        {std::string(2045, 'a') + "\n", std::string(2045, 'a') + "%0A"},
        {std::string(1000, '|'), Repeat("%7C", 682)},
        // a letter of two bytes is not cut in half
        {std::string(2047, 'a') + "ż", std::string(2047, 'a')},
        {std::string(2046, 'a') + "ż", std::string(2046, 'a') + "ż"},
    };
    for (const Case& c : cases) {
        const auto [path, login] = WrittenFields(c.Field, c.Field);
        EXPECT_EQ(path, c.Written) << c.Field.size();
        EXPECT_EQ(login, c.Written) << c.Field.size();
    }
}

class AccessLogFileTest : public ::testing::Test {
protected:
    AccessLogFileTest() { std::filesystem::create_directories(app_ / "logs"); }
    std::string LogPath() const { return app_ / "logs/access.log"; }

    testing::TempFolder app_;
};

TEST_F(AccessLogFileTest, RotatesOnceTheLogHoldsTheLimitBeforeALine) {
    // A rotation limit of 12 bytes, checked before each line. Before "7" the log holds 6 + 4 = 10
    // bytes, so "7" is appended and the log reaches 13. Before "8" it holds 13, which is at least
    // 12, so it moves to access.log.1 and "8" starts a new log.
    const AccessLogFile log(app_.Path(), 12);
    struct Step {
        const char* Line;
        const char* Log;      // access.log after the line
        const char* Rotated;  // access.log.1 after the line
    };
    const Step steps[] = {
        {"1234", "1234\r\n", ""},
        {"56", "1234\r\n56\r\n", ""},
        {"7", "1234\r\n56\r\n7\r\n", ""},  // 10 bytes before the line: below the limit of 12
        {"8", "8\r\n", "1234\r\n56\r\n7\r\n"},
        {"9", "8\r\n9\r\n", "1234\r\n56\r\n7\r\n"},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(log.Append(step.Line)) << step.Line;
        EXPECT_EQ(testing::TempFolder::Read(LogPath()), step.Log) << step.Line;
        EXPECT_EQ(testing::TempFolder::Read(LogPath() + ".1"), step.Rotated) << step.Line;
    }
}

// Each line must land in the file the path names at that moment. After a rename the moved file
// keeps only "a" and a new access.log gets "b". After removal the file is made again. After
// truncation to zero the next line starts the file.
TEST_F(AccessLogFileTest, EveryLineLandsInTheFileThePathNamesThen) {
    const AccessLogFile log(app_.Path());
    ASSERT_TRUE(log.Append("a"));
    std::filesystem::rename(LogPath(), app_ / "moved.log");
    ASSERT_TRUE(log.Append("b"));
    EXPECT_EQ(testing::TempFolder::Read(LogPath()), "b\r\n");
    std::filesystem::remove(LogPath());
    ASSERT_TRUE(log.Append("c"));
    EXPECT_EQ(testing::TempFolder::Read(LogPath()), "c\r\n");
    std::filesystem::resize_file(LogPath(), 0);
    ASSERT_TRUE(log.Append("d"));
    EXPECT_EQ(testing::TempFolder::Read(LogPath()), "d\r\n");
    EXPECT_EQ(testing::TempFolder::Read(app_ / "moved.log"), "a\r\n");
}

TEST_F(AccessLogFileTest, AnythingButARegularFileIsSkippedAtOnce) {
    const AccessLogFile log(app_.Path());
    ASSERT_TRUE(log.Append("a"));
    std::filesystem::remove(LogPath());
    // Opening a FIFO for writing with no reader would block, so Append runs on another thread and
    // must finish within ten seconds.
    ASSERT_EQ(::mkfifo(LogPath().c_str(), 0644), 0);
    // a FIFO without a reader, and one with a reader that never reads: neither is waited on
    auto skipped = std::async(std::launch::async, [&] { return log.Append("b"); });
    ASSERT_EQ(skipped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(skipped.get());
    // O_NONBLOCK lets this read end open at once without a writer. With a reader present a writing
    // open could succeed, so this case shows the FIFO is still refused.
    const int reader = ::open(LogPath().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    skipped = std::async(std::launch::async, [&] { return log.Append("c"); });
    ASSERT_EQ(skipped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(skipped.get());
    char byte;
    // With no writer open, read returns 0 only when the pipe is empty, so no byte of "c" reached
    // it.
    EXPECT_EQ(::read(reader, &byte, 1), 0);  // nothing was written into it
    ::close(reader);
    std::filesystem::remove(LogPath());
    std::filesystem::create_directory(LogPath());
    EXPECT_FALSE(log.Append("d"));
    std::filesystem::remove(LogPath());
    EXPECT_TRUE(log.Append("e"));
    EXPECT_EQ(testing::TempFolder::Read(LogPath()), "e\r\n");
}

}  // namespace
}  // namespace tolvex::request
