#include <clocale>
#include <cstdio>
#include <exception>

#include "main/Program.h"
#include "main/ProgramOptions.h"
#include "platform/AppFolderSetup.h"
#include "platform/CommandLine.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");

    const tolvex::CommandLine commandLine = tolvex::ParseCommandLine(argc, argv);
    switch (commandLine.WhatToDo) {
    case tolvex::CommandLine::Action::ShowHelp:
        std::fputs(tolvex::HelpText().c_str(), stdout);
        return 0;
    case tolvex::CommandLine::Action::ShowVersion:
        std::puts(tolvex::VersionText().c_str());
        return 0;
    case tolvex::CommandLine::Action::Fail:
        std::fprintf(stderr, "tolvex-mirrowind: %s\n", commandLine.ErrorText.c_str());
        return 2;
    case tolvex::CommandLine::Action::Run:
        break;
    }

    tolvex::ProgramOptions options;
    try {
        options = tolvex::ResolveProgramOptions(commandLine);
    } catch (const tolvex::platform::AppFolderError& error) {
        // The user's folder of an installed program could not be laid out: a failed start.
        std::fprintf(stderr, "tolvex-mirrowind: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvex-mirrowind: %s\n", error.what());
        return 2;
    }

    return tolvex::RunProgram(options);
}
