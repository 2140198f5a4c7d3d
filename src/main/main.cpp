/*
 * Entry point: it parses the command line and answers help, version and parse failures at once,
 * with status 0 or 2. Otherwise it resolves the program options and hands them to RunProgram,
 * whose return value becomes the exit status. A failure to lay out the application folder ends
 * with status 1, and any other exception while resolving options ends with status 2.
 */
#include <clocale>
#include <cstdio>
#include <exception>

#include "main/Program.h"
#include "main/ProgramOptions.h"
#include "platform/AppFolderSetup.h"
#include "main/CommandLine.h"

int main(int argc, char** argv) {
    // Takes the locale from the environment, so the C library's text functions follow the user's
    // settings.
    std::setlocale(LC_ALL, "");

    const tolvex::program::CommandLine commandLine = tolvex::program::ParseCommandLine(argc, argv);
    switch (commandLine.WhatToDo) {
        case tolvex::program::CommandLine::Action::ShowHelp:
            std::fputs(tolvex::program::HelpText().c_str(), stdout);
            return 0;
        case tolvex::program::CommandLine::Action::ShowVersion:
            std::puts(tolvex::program::VersionText().c_str());
            return 0;
        case tolvex::program::CommandLine::Action::Fail:
            std::fprintf(stderr, "tolvex-mirrowind: %s\n", commandLine.ErrorText.c_str());
            return 2;
        case tolvex::program::CommandLine::Action::Run: break;
    }

    tolvex::program::ProgramOptions options;
    // AppFolderError is caught before std::exception because it derives from std::runtime_error;
    // in the other order it would end with status 2 instead of 1.
    try {
        options = tolvex::program::ResolveProgramOptions(commandLine);
    } catch (const tolvex::platform::AppFolderError& error) {
        // The user's folder of an installed program could not be laid out: a failed start.
        std::fprintf(stderr, "tolvex-mirrowind: %s\n", error.what());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvex-mirrowind: %s\n", error.what());
        return 2;
    }

    return tolvex::program::RunProgram(options);
}
