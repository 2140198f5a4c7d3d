/*
 * Checks ParseCommandLine through a helper that puts the program name first as argv[0]. The tests
 * cover the action chosen, the application folder, headless mode, failures with their message, and
 * the help and version texts.
 */
#include "main/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvex::program {
namespace {

using Action = CommandLine::Action;

CommandLine Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "tolvex-mirrowind");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, Options) {
    struct Case {
        std::vector<const char*> Args;
        Action WhatToDo;
        std::string AppFolder;
        bool Headless;
    };
    // --help wins over --version. A folder may follow a blank or an '=' and keeps its trailing
    // slash. --app-folder takes the next argument even when that argument looks like an option.
    const Case cases[] = {
        {{}, Action::Run, "", false},
        {{"--version"}, Action::ShowVersion, "", false},
        {{"--help"}, Action::ShowHelp, "", false},
        {{"--version", "--help"}, Action::ShowHelp, "", false},
        {{"--headless"}, Action::Run, "", true},
        {{"--app-folder", "/srv/tolvex"}, Action::Run, "/srv/tolvex", false},
        {{"--app-folder=/srv/tolvex/", "--headless"}, Action::Run, "/srv/tolvex/", true},
        {{"--headless", "--app-folder", "--headless"}, Action::Run, "--headless", true},
    };
    for (const auto& c : cases) {
        const CommandLine result = Parse(c.Args);
        EXPECT_EQ(result.WhatToDo, c.WhatToDo) << ::testing::PrintToString(c.Args);
        EXPECT_EQ(result.AppFolder, c.AppFolder);
        EXPECT_EQ(result.Headless, c.Headless);
    }
}

TEST(CommandLine, UnknownOrIncompleteOptionsFailWithAMessage) {
    // Each of these gives Fail, even with --version present: an unknown option, a bare argument, a
    // missing or empty folder, or an unknown option after a valid one.
    const std::vector<std::vector<const char*>> cases = {
        {"--bogus"}, {"plik.txt"}, {"--app-folder"}, {"--app-folder="}, {"--headless", "-x"}, {"--version", "--bogus"},
    };
    for (const auto& args : cases) {
        const CommandLine result = Parse(args);
        EXPECT_EQ(result.WhatToDo, Action::Fail) << ::testing::PrintToString(args);
        EXPECT_FALSE(result.ErrorText.empty());
    }
    // The message names the offending option.
    EXPECT_NE(Parse({"--bogus"}).ErrorText.find("--bogus"), std::string::npos);
}

TEST(CommandLine, HelpNamesEveryOption) {
    const std::string help = HelpText();
    for (const char* option : {"--app-folder DIR", "--headless", "--help", "--version"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(VersionText(), "Tolvex Mirrowind 1.1");
}

}  // namespace
}  // namespace tolvex::program
