#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "main/ProgramOptions.h"
#include "support/TempFolder.h"

namespace tolvex::program {
namespace {

using testing::TempFolder;

TEST(ProgramOptionsTest, AnApplicationFolderOfAnyNameIsTakenAsItIs) {
    TempFolder dir;
    for (const char* name : {"Serwer", "Łódź", "Программа", "日本 ñ", "\xF0\x9F\x90\xA2"}) {
        std::filesystem::create_directory(dir / name);
        CommandLine commandLine;
        commandLine.AppFolder = dir / name;
        EXPECT_EQ(ResolveProgramOptions(commandLine).AppFolder, dir / name) << name;
    }
}

TEST(ProgramOptionsTest, AFolderWhoseNameHoldsABackslashIsRefused) {
    TempFolder dir;
    std::filesystem::create_directory(dir / "a\\b");
    CommandLine commandLine;
    commandLine.AppFolder = dir / "a\\b";
    EXPECT_THROW(ResolveProgramOptions(commandLine), std::runtime_error);
}

}  // namespace
}  // namespace tolvex::program
