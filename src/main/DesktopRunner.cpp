#include "main/DesktopRunner.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <memory>

#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "app/ProcessNoIPClient.h"
#include "main/CloseSignals.h"
#include "platform/UniqueFd.h"
#include "ui/Artwork.h"
#include "ui/CoreText.h"
#include "ui/DesktopEvents.h"
#include "ui/InstanceBeacon.h"
#include "ui/QtTranslation.h"

namespace tolvex::program {
namespace {

// How long a second start waits for the running one to come forward.
constexpr std::chrono::seconds kRunningInstanceWait{2};

}  // namespace

int RunDesktop(const ProgramOptions& options, const std::string& runtimeFolder) {
    // Blocked before Qt starts its threads: the signals arrive only through the descriptor.
    const sigset_t closeSignals = BlockCloseSignals();
    platform::UniqueFd signalFd(::signalfd(-1, &closeSignals, SFD_CLOEXEC | SFD_NONBLOCK));

    static int argc = 1;
    static char programName[] = "tolvex-mirrowind";
    static char* argv[] = {programName, nullptr};
    QApplication application(argc, argv);
    // Qt's own dialogs and context menus speak Polish like the rest.
    ui::InstallPolishQtTranslation(application);
    // Boxes and the welcome window come and go; only "Zamknij" or a signal ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(QStringLiteral("tolvex-mirrowind"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvex-mirrowind"));
    QApplication::setWindowIcon(ui::ArtworkIcon(QStringLiteral("app/tolvex-mirrowind.svg")));

    app::ProcessNoIPClient noIPClient(app::ProcessNoIPClient::ClientPathIn(options.AppFolder));
    ui::DesktopEvents events;
    app::AppCore core(CoreSetup(options, runtimeFolder, /*hasFirstRunWizard=*/true), events, noIPClient);

    bool closing = false;
    auto closeProgram = [&] {
        if (closing) {
            return;
        }
        closing = true;
        core.ShutDown();
        QCoreApplication::exit(0);
    };
    events.Attach(core, closeProgram);

    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (signalFd.IsValid()) {
        signalNotifier = std::make_unique<QSocketNotifier>(signalFd.Get(), QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, [&] {
            signalfd_siginfo info{};
            while (::read(signalFd.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            }
            closeProgram();
        });
    }

    if (core.Start() == app::AppCore::StartResult::SecondInstance) {
        events.Detach();
        // The running one comes forward; only when it does not answer does a box say it runs.
        if (ui::AskRunningInstanceToShow(runtimeFolder, kRunningInstanceWait)) {
            return 0;
        }
        events.MessageRaised({app::ApplicationTitle(), app::AlreadyRunningText(), app::MessageKind::Notice});
        if (QMessageBox* box = events.LatestBox()) {
            QObject::connect(box, &QDialog::finished, &application, [] { QCoreApplication::exit(0); });
            QApplication::exec();
        }
        return 0;
    }
    ui::InstanceBeacon beacon(runtimeFolder, [&events] { events.BringForward(); });
    // The HTTPS certificate is looked after once a second.
    QTimer httpsTending;
    QObject::connect(&httpsTending, &QTimer::timeout, [&core] { core.TendHttps(); });
    httpsTending.start(1000);
    // What the router's thread found out is told within a fraction of a second.
    QTimer routerTending;
    QObject::connect(&routerTending, &QTimer::timeout, [&core] { core.TendRouter(); });
    routerTending.start(200);

    const int status = QApplication::exec();
    events.Detach();
    return status;
}

}  // namespace tolvex::program
