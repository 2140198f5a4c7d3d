#include "main/CommandLine.h"

#include <string_view>

#include "app/AppTexts.h"
#include "platform/ProgramVersion.h"

namespace tolvex::program {

namespace {

constexpr std::string_view kAppFolder = "--app-folder";

CommandLine Failure(const std::string& text) {
    CommandLine result;
    result.WhatToDo = CommandLine::Action::Fail;
    result.ErrorText = app::CommandLineRefusalText(text);
    return result;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine result;
    bool help = false;
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--headless") {
            result.Headless = true;
        } else if (arg == kAppFolder) {
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
                return Failure(app::AppFolderOptionWithoutFolderText());
            }
            result.AppFolder = argv[++i];
        } else if (arg.substr(0, kAppFolder.size() + 1) == "--app-folder=") {
            result.AppFolder = std::string(arg.substr(kAppFolder.size() + 1));
            if (result.AppFolder.empty()) {
                return Failure(app::AppFolderOptionWithoutFolderText());
            }
        } else {
            return Failure(app::UnknownOptionText(std::string(arg)));
        }
    }
    if (help) {
        result.WhatToDo = CommandLine::Action::ShowHelp;
    } else if (version) {
        result.WhatToDo = CommandLine::Action::ShowVersion;
    }
    return result;
}

std::string HelpText() { return app::CommandLineHelpText(); }

std::string VersionText() { return std::string(platform::kProgramNameAndVersion); }

}  // namespace tolvex::program
