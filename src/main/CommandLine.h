#pragma once

#include <string>

namespace tolvex::program {

// The program's command line: --app-folder DIR, --headless, --help, --version.
struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };

    Action WhatToDo = Action::Run;
    std::string AppFolder;  // as given (native path), "" when not given
    bool Headless = false;
    std::string ErrorText;  // UTF-8, for stderr, when WhatToDo is Fail
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The --help text (UTF-8, Polish), ending with a line break.
std::string HelpText();

// platform::kProgramNameAndVersion: "Tolvex Mirrowind" and the version
std::string VersionText();

}  // namespace tolvex::program
