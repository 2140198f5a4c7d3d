#include "main/ProgramOptions.h"

#include <stdexcept>

#include "app/AppTexts.h"
#include "platform/AppFolderSetup.h"
#include "platform/FileSystem.h"
#include "platform/ProgramPath.h"

namespace tolvex::program {

ProgramOptions ResolveProgramOptions(const CommandLine& commandLine) {
    std::string native;
    if (!commandLine.AppFolder.empty()) {
        native = platform::NormalizeFolder(commandLine.AppFolder);
    } else {
        const std::string executableFolder = platform::ExecutableFolder();
        if (executableFolder.empty()) {
            throw std::runtime_error(app::ProgramFolderUnknownText());
        }
        // A build tree's own folder, or the user's folder of an installed program, laid out
        // from the installed default one.
        native = platform::PrepareAppFolder(executableFolder);
    }
    // Every file below the folder is addressed by a path in which "\" separates folders, so
    // the folder's own name must not hold one.
    if (native.find('\\') != std::string::npos) {
        throw std::runtime_error(app::ProgramFolderWithBackslashText(native));
    }
    ProgramOptions options;
    options.AppFolder = native;
    options.Headless = commandLine.Headless;
    return options;
}

app::AppCore::Setup CoreSetup(const ProgramOptions& options, const std::string& runtimeFolder, bool hasFirstRunWizard) {
    app::AppCore::Setup setup{options.AppFolder, runtimeFolder, hasFirstRunWizard, {}, {}};
    setup.Autostart.ExePath = platform::ExecutablePath();
    setup.Autostart.Arguments = {"--app-folder", platform::NativePath(options.AppFolder)};
    return setup;
}

}  // namespace tolvex::program
