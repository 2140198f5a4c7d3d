#include "main/ProgramOptions.h"

#include <stdexcept>

#include "platform/AppFolderSetup.h"
#include "platform/CodePage.h"
#include "platform/ProgramPath.h"

namespace tolvex::program {

ProgramOptions ResolveProgramOptions(const CommandLine& commandLine) {
    std::string native;
    if (!commandLine.AppFolder.empty()) {
        native = platform::NormalizeFolder(commandLine.AppFolder);
    } else {
        const std::string executableFolder = platform::ExecutableFolder();
        if (executableFolder.empty()) {
            throw std::runtime_error("Nie można ustalić folderu programu; podaj go opcją --app-folder.");
        }
        // A build tree's own folder, or the user's folder of an installed program, laid out
        // from the installed default one.
        native = platform::PrepareAppFolder(executableFolder);
    }
    // Every file below the folder is addressed by a Windows-1250 path in which "\" separates
    // folders, so the folder's own name must survive both.
    const auto diskPath = platform::Utf8ToCp1250(native);
    if (!diskPath || native.find('\\') != std::string::npos) {
        throw std::runtime_error("Folderu programu \"" + native +
                                 "\" nie da się zapisać w kodowaniu Windows-1250 (albo zawiera znak \\).");
    }
    ProgramOptions options;
    options.AppFolder = *diskPath;
    options.Headless = commandLine.Headless;
    return options;
}

}  // namespace tolvex::program
