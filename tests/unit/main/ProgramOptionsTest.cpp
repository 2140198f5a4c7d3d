/*
 * Checks how ResolveProgramOptions takes the application folder from the command line. It also
 * checks how CoreSetup carries the chosen options into the core's setup, including the autostart
 * entry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "main/ProgramOptions.h"
#include "support/TempFolder.h"

namespace tolvex::program {
namespace {

using testing::TempFolder;

TEST(ProgramOptionsTest, AnApplicationFolderOfAnyNameIsTakenAsItIs) {
    TempFolder dir;
    // Non-ASCII names in several scripts, including a four-byte UTF-8 sequence, must come back
    // unchanged.
    for (const char* name : {"Serwer", "Łódź", "Программа", "日本 ñ", "\xF0\x9F\x90\xA2"}) {
        std::filesystem::create_directory(dir / name);
        CommandLine commandLine;
        commandLine.AppFolder = dir / name;
        EXPECT_EQ(ResolveProgramOptions(commandLine).AppFolder, dir / name) << name;
    }
}

TEST(ProgramOptionsTest, AFolderWhoseNameHoldsABackslashIsRefused) {
    TempFolder dir;
    // A backslash inside a folder name is refused with std::runtime_error, even though the folder
    // exists.
    std::filesystem::create_directory(dir / "a\\b");
    CommandLine commandLine;
    commandLine.AppFolder = dir / "a\\b";
    EXPECT_THROW(ResolveProgramOptions(commandLine), std::runtime_error);
}

// The autostart entry starts this very program with the application folder it runs with,
// whether that folder was given or found.
TEST(ProgramOptionsTest, TheAutostartEntryKeepsTheApplicationFolder) {
    ProgramOptions options;
    options.AppFolder = "/srv/Łódź/serwer";
    // The third argument turns on the first-run wizard, and the runtime folder passes through
    // unchanged.
    const app::AppCore::Setup setup = CoreSetup(options, "/run/user/1000", true);
    EXPECT_EQ(setup.AppFolder, "/srv/Łódź/serwer");
    EXPECT_EQ(setup.RuntimeFolder, "/run/user/1000");
    EXPECT_TRUE(setup.HasFirstRunWizard);
    EXPECT_FALSE(setup.Autostart.ExePath.empty());
    EXPECT_EQ(setup.Autostart.Arguments, (std::vector<std::string>{"--app-folder", "/srv/Łódź/serwer"}));
}

}  // namespace
}  // namespace tolvex::program
