/*
 * Checks where the running test program says it lives, and how NormalizeFolder turns a given
 * folder into an absolute one with no trailing slash.
 */
#include "platform/ProgramPath.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace tolvex::platform {
namespace {

TEST(ProgramPath, ExecutableFolderHoldsThisTestProgram) {
    const std::string folder = ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_EQ(ExecutablePath(), folder + "/unit_platform");
    EXPECT_TRUE(std::filesystem::is_regular_file(ExecutablePath()));
}

TEST(ProgramPath, NormalizeFolder) {
    const std::string cwd = std::filesystem::current_path().string();
    // Relative folders are resolved against the current directory, and the root collapses to an
    // empty string, so joining it with "/name" still gives "/name".
    const std::pair<std::string, std::string> cases[] = {
        {"/srv/tolvex", "/srv/tolvex"},
        {"/srv/tolvex///", "/srv/tolvex"},
        {"/", ""},
        {"tolvex/", cwd + "/tolvex"},
        {".", cwd},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(NormalizeFolder(given), expected) << given;
    }
}

}  // namespace
}  // namespace tolvex::platform
