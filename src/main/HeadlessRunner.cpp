#include "main/HeadlessRunner.h"

#include <csignal>
#include <pthread.h>

#include "app/AppCore.h"
#include "main/HeadlessPresenter.h"
#include "app/NoIPClient.h"

namespace tolvex {

int RunHeadless(const ProgramOptions& options, const std::string& runtimeFolder) {
    sigset_t closeSignals;
    sigemptyset(&closeSignals);
    sigaddset(&closeSignals, SIGINT);
    sigaddset(&closeSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &closeSignals, nullptr);
    // A client that goes away while its reply is sent must cost a write error, not the process.
    std::signal(SIGPIPE, SIG_IGN);

    HeadlessPresenter presenter;
    // The No-IP client comes with the desktop build; headless runs without it for now.
    NoNoIPClient noIPClient;
    AppCore core({options.AppFolder, runtimeFolder}, presenter, noIPClient);

    if (core.FormCreate() == AppCore::CreateResult::SecondInstance) {
        return 0;
    }
    if (core.State() != ServerState::Running) {
        core.FormClose();
        return 1;
    }

    int signal = 0;
    while (sigwait(&closeSignals, &signal) != 0) {
    }
    core.FormClose();
    return 0;
}

}  // namespace tolvex
