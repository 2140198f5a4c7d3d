#include "main/HeadlessRunner.h"

#include <csignal>

#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "app/ProcessNoIPClient.h"
#include "main/CloseSignals.h"
#include "main/ProgramOptions.h"
#include "main/TerminalEvents.h"

namespace tolvex::program {

int RunHeadless(const ProgramOptions& options, const std::string& runtimeFolder) {
    const sigset_t closeSignals = BlockCloseSignals();

    TerminalEvents events;
    // A home server without a desktop may run the dynamic-DNS client just the same.
    app::ProcessNoIPClient noIPClient(app::ProcessNoIPClient::ClientPathIn(options.AppFolder));
    app::AppCore core(CoreSetup(options, runtimeFolder, /*hasFirstRunWizard=*/false), events, noIPClient);

    if (core.Start() == app::AppCore::StartResult::SecondInstance) {
        events.MessageRaised({app::ApplicationTitle(), app::AlreadyRunningText(), app::MessageKind::Notice});
        return 0;
    }
    if (core.State() != app::ServerState::Running) {
        core.ShutDown();
        return 1;
    }
    // Without a desktop the addresses are the one thing the owner reads at the start: printed
    // also when the announcements (which carry them) are off.
    if (!core.CurrentSettings().ShowMessages) {
        events.ShowAddresses(core.VisitorAddress(), core.SecureVisitorAddress());
    }

    // Five times a second the router's news is told, once a second the HTTPS certificate is
    // looked after, until a close signal comes.
    const timespec tendEvery{0, 200'000'000};
    for (int tick = 1; sigtimedwait(&closeSignals, nullptr, &tendEvery) < 0; ++tick) {
        core.TendRouter();
        if (tick % 5 == 0) {
            core.TendHttps();
        }
    }
    core.ShutDown();
    return 0;
}

}  // namespace tolvex::program
