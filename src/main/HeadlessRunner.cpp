#include "main/HeadlessRunner.h"

#include <csignal>
#include <pthread.h>

#include "app/AppCore.h"
#include "main/TerminalEvents.h"
#include "app/ProcessNoIPClient.h"

namespace tolvex::program {

int RunHeadless(const ProgramOptions& options, const std::string& runtimeFolder) {
    sigset_t closeSignals;
    sigemptyset(&closeSignals);
    sigaddset(&closeSignals, SIGINT);
    sigaddset(&closeSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &closeSignals, nullptr);
    // A client that goes away while its reply is sent must cost a write error, not the process.
    std::signal(SIGPIPE, SIG_IGN);

    TerminalEvents events;
    // A home server without a desktop may run the dynamic-DNS client just the same.
    app::ProcessNoIPClient noIPClient(app::ProcessNoIPClient::ClientPathIn(options.AppFolder));
    app::AppCore core({options.AppFolder, runtimeFolder, /*HasFirstRunWizard=*/false}, events, noIPClient);

    if (core.Start() == app::AppCore::StartResult::SecondInstance) {
        return 0;
    }
    if (core.State() != app::ServerState::Running) {
        core.ShutDown();
        return 1;
    }

    int signal = 0;
    while (sigwait(&closeSignals, &signal) != 0) {
    }
    core.ShutDown();
    return 0;
}

}  // namespace tolvex::program
