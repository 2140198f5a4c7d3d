/*
 * Turns argv into a CommandLine by scanning options left to right. The first unknown or malformed
 * option stops the scan with a Fail result. Only after the whole line is read do --help or
 * --version choose the action. Also supplies the help and version texts.
 */
#include "main/CommandLine.h"

#include <string_view>

#include "platform/ProgramVersion.h"

namespace tolvex::program {

namespace {

constexpr std::string_view kAppFolder = "--app-folder";

// Every failure text gets the same closing line that points to --help.
CommandLine Failure(std::string text) {
    CommandLine result;
    result.WhatToDo = CommandLine::Action::Fail;
    result.ErrorText = std::move(text) + "\nUżyj --help, aby zobaczyć dostępne opcje.";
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
            // Rejects both a missing value (--app-folder given last) and an empty one.
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
                return Failure("Opcja --app-folder wymaga nazwy folderu.");
            }
            // The next argument is consumed whatever it looks like, so "--app-folder --headless"
            // takes "--headless" as the folder name; a repeated option keeps the last value.
            result.AppFolder = argv[++i];
        } else if (arg.substr(0, kAppFolder.size() + 1) == "--app-folder=") {
            result.AppFolder = std::string(arg.substr(kAppFolder.size() + 1));
            if (result.AppFolder.empty()) {
                return Failure("Opcja --app-folder wymaga nazwy folderu.");
            }
        } else {
            return Failure("Nieznana opcja: " + std::string(arg));
        }
    }
    // --help wins over --version. A failure returns earlier even after --help, so "--help --bogus"
    // fails.
    if (help) {
        result.WhatToDo = CommandLine::Action::ShowHelp;
    } else if (version) {
        result.WhatToDo = CommandLine::Action::ShowVersion;
    }
    return result;
}

std::string HelpText() {
    return "Użycie: tolvex-mirrowind [OPCJE]\n"
           "Serwer WWW udostępniający wybrane foldery dysku.\n"
           "\n"
           "  --app-folder DIR  folder programu (conf, htdocs, httpd, logs, no-ip);\n"
           "                    domyślnie folder pliku programu, gdy ma on folder conf,\n"
           "                    a w przeciwnym razie ~/.local/share/tolvex-mirrowind\n"
           "                    ($XDG_DATA_HOME), założony przy pierwszym uruchomieniu\n"
           "  --headless        praca bez ikony przy zegarze i bez okien;\n"
           "                    komunikaty trafiają na standardowe wyjście błędów\n"
           "  --help            pokazuje ten opis\n"
           "  --version         pokazuje wersję programu\n";
}

std::string VersionText() { return std::string(platform::kProgramNameAndVersion); }

}  // namespace tolvex::program
