/*
 * Checks two things on a fresh temporary application folder: reading the access log through a
 * temporary copy, and emptying the log. The fixture creates the logs folder, so each test sets
 * only the log files themselves. A read goes through logs/temp.log and removes that copy
 * afterwards. If an old copy is already there, the read returns it instead of the live log.
 * Emptying truncates the log to zero bytes and throws platform::FileError once the folder is gone.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/AccessLogFile.h"
#include "platform/FileError.h"
#include "support/TempFolder.h"

namespace tolvex::app {
namespace {

class AccessLogCopyTest : public ::testing::Test {
protected:
    AccessLogCopyTest() { std::filesystem::create_directories(app_ / "logs"); }
    testing::TempFolder app_;
};

TEST_F(AccessLogCopyTest, ReadsThroughATemporaryCopyThatIsDeleted) {
    app_.Write("logs/access.log", "a|1\r\n");
    const LogCopy copy = ReadAccessLogThroughCopy(app_.Path());
    EXPECT_EQ(copy.Text, "a|1\r\n");
    EXPECT_TRUE(copy.CopyRemoved);
    EXPECT_FALSE(std::filesystem::exists(app_ / "logs/temp.log"));
    EXPECT_EQ(testing::TempFolder::Read(app_ / "logs/access.log"), "a|1\r\n");
}

TEST_F(AccessLogCopyTest, ALeftOverCopyIsReadInsteadAndThenDeleted) {
    app_.Write("logs/access.log", "new|1\r\n");
    // The old copy is read in place of the live log. The second read reaches the new content only
    // because the first read removed that copy.
    app_.Write("logs/temp.log", "old|1\r\n");
    EXPECT_EQ(ReadAccessLogThroughCopy(app_.Path()).Text, "old|1\r\n");
    EXPECT_FALSE(std::filesystem::exists(app_ / "logs/temp.log"));
    EXPECT_EQ(ReadAccessLogThroughCopy(app_.Path()).Text, "new|1\r\n");
}

TEST_F(AccessLogCopyTest, NoLogMeansNoCopyToRead) {
    // With no access.log the read throws and leaves no copy behind.
    EXPECT_THROW(ReadAccessLogThroughCopy(app_.Path()), platform::FileError);
    EXPECT_FALSE(std::filesystem::exists(app_ / "logs/temp.log"));
}

TEST_F(AccessLogCopyTest, EmptyingLeavesZeroBytes) {
    app_.Write("logs/access.log", "a|1\r\n");
    EmptyAccessLog(app_.Path());
    EXPECT_EQ(testing::TempFolder::Read(app_ / "logs/access.log"), "");
    // With the whole logs folder removed, emptying throws rather than creating the log.
    std::filesystem::remove_all(app_ / "logs");
    EXPECT_THROW(EmptyAccessLog(app_.Path()), platform::FileError);
}

}  // namespace
}  // namespace tolvex::app
