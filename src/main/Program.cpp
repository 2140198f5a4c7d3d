#include "main/Program.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/AppTexts.h"
#include "main/DesktopRunner.h"
#include "main/HeadlessRunner.h"
#include "platform/DisplayProbe.h"
#include "platform/InstanceLock.h"

namespace tolvex::program {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool HasDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

namespace {

// A display the desktop can run on; says on stderr why not when there is none.
bool DesktopDisplayReady() {
    if (!HasDisplay()) {
        std::fputs(app::NoDisplayText().c_str(), stderr);
        return false;
    }
    if (!IsSet("WAYLAND_DISPLAY") && !platform::LocalX11DisplayAnswers(std::getenv("DISPLAY"))) {
        std::fputs(app::DisplayNotAnsweringText(std::getenv("DISPLAY")).c_str(), stderr);
        return false;
    }
    return true;
}

}  // namespace

int RunProgram(const ProgramOptions& options) {
    try {
        const std::string runtimeFolder = platform::InstanceLock::DefaultRuntimeFolder();
        if (options.Headless || !DesktopDisplayReady()) {
            return RunHeadless(options, runtimeFolder);
        }
        return RunDesktop(options, runtimeFolder);
    } catch (const std::exception& error) {
        // An error escaping the start or the close: shown like an error box, and the program ends.
        std::fprintf(stderr, "%s: %s\n", app::ApplicationTitle().c_str(), error.what());
        return 1;
    }
}

}  // namespace tolvex::program
