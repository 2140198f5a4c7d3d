/*
 * Checks how SharedFolderMenuEntries turns a FolderList, read as records of five lines, into menu
 * entries: each record's first line joined to its second, in file order. A record cut short after
 * its second line still gives an entry. A record cut short after its first line throws
 * std::out_of_range, and the message names the index of the missing line.
 */
#include "app/SharedFolderMenu.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tolvex::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SharedFolderMenuTest, OneEntryPerRecordInFileOrder) {
    // Three records start at indexes 0, 5 and 10, and only the first two lines of each reach the
    // entry: "C:\\" and "Muzyka" give "C:\\Muzyka", and "/" and "srv/www" give "/srv/www".
    const config::FolderList folders(
        {"C:\\", "Muzyka", "muzyka", "", "", "D:\\", "Dane\\Foto", "foto", "jan", "x", "/", "srv/www", "www", "", ""});
    EXPECT_THAT(SharedFolderMenuEntries(folders), ElementsAre("C:\\Muzyka", "D:\\Dane\\Foto", "/srv/www"));
    EXPECT_THAT(SharedFolderMenuEntries(config::FolderList()), IsEmpty());
}

TEST(SharedFolderMenuTest, RecordWithItsFirstTwoLinesStillGivesAnEntry) {
    EXPECT_THAT(SharedFolderMenuEntries(config::FolderList({"/", "srv/a", "a", "", "", "/", "srv/b"})),
                ElementsAre("/srv/a", "/srv/b"));
}

TEST(SharedFolderMenuTest, LastRecordWithOnlyItsFirstLineIsAnError) {
    struct Case {
        std::vector<std::string> Lines;
        const char* Message;
    };
    // The number in the message is the index of the absent second line: 1 when the list is a lone
    // "/", and 6 when the second record starts at index 5 and stops there.
    const Case cases[] = {
        {{"/"}, "List index out of bounds (1)"},
        {{"/", "srv/a", "a", "", "", "/"}, "List index out of bounds (6)"},
    };
    for (const auto& c : cases) {
        try {
            SharedFolderMenuEntries(config::FolderList(c.Lines));
            // Reached only when no exception was thrown, so a call that quietly succeeds fails the
            // test and shows which case it was.
            ADD_FAILURE() << c.Message;
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(c.Message, error.what());
        }
    }
}

}  // namespace
}  // namespace tolvex::app
