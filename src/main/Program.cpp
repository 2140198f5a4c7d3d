#include "main/Program.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/AppTexts.h"
#include "main/DesktopRunner.h"
#include "main/HeadlessRunner.h"
#include "platform/CodePage.h"
#include "platform/InstanceLock.h"

namespace tolvex::program {
namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

bool HasDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

int RunProgram(const ProgramOptions& options) {
    if (!options.Headless && !HasDisplay()) {
        std::fputs("tolvex-mirrowind: brak ekranu (nie ustawiono DISPLAY ani WAYLAND_DISPLAY), "
                   "program działa bez okien, jak z opcją --headless.\n",
                   stderr);
    }
    try {
        const std::string runtimeFolder = platform::InstanceLock::DefaultRuntimeFolder();
        if (options.Headless || !HasDisplay()) {
            return RunHeadless(options, runtimeFolder);
        }
        return RunDesktop(options, runtimeFolder);
    } catch (const std::exception& error) {
        // An error escaping the start or the close: shown like an error box, and the program ends.
        std::fprintf(stderr, "%s: %s\n", app::ApplicationTitle().c_str(), platform::Cp1250ToUtf8(error.what()).c_str());
        return 1;
    }
}

}  // namespace tolvex::program
