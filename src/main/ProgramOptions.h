#pragma once

#include <string>

#include "app/AppCore.h"
#include "main/CommandLine.h"

namespace tolvex::program {

// What the application core needs from the command line, resolved.
struct ProgramOptions {
    std::string AppFolder;  // DiskPath (UTF-8), no trailing separator
    bool Headless = false;
};

// Fills AppFolder from --app-folder, else from the executable's folder when it holds conf/,
// else with the user's folder of an installed program (platform/AppFolderSetup.h), laid out
// first. Throws platform::AppFolderError when that folder cannot be laid out, and
// std::runtime_error (UTF-8 message for stderr) when the folder cannot be found or its name
// holds a "\" (no file below it could be addressed).
ProgramOptions ResolveProgramOptions(const CommandLine& commandLine);

// What the core is built with: the application folder, the lock's folder, and an autostart
// entry that starts this executable with the same application folder.
app::AppCore::Setup CoreSetup(const ProgramOptions& options, const std::string& runtimeFolder, bool hasFirstRunWizard);

}  // namespace tolvex::program
