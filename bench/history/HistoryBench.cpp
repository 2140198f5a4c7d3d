// The connection history window on a big log and under live load, offscreen:
//   1. a log of N lines (1,000,000 by default): time until the loading panel is hidden, time
//      until the first rows are painted, the longest pause of the window's thread meanwhile,
//      the slowest page of a scroll through the table, and the process's peak RSS;
//   2. RATE requests a second (1,000 by default) for SECONDS over loopback into the open
//      window: the longest pause of the window's thread and the rows that arrived.
// Usage: history_bench [LINES] [RATE] [SECONDS]
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include "app/AppCore.h"
#include "app/NoIPClient.h"
#include "support/LoopbackClient.h"
#include "ui/HistoryModel.h"
#include "ui/HistoryWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lets AppCore run with no tray or windows: each of the events overridden here is simply dropped.
class QuietEvents final : public tolvex::app::CoreEvents {
public:
    void ServerStateChanged(tolvex::app::ServerState) override {}
    void TrayIconChanged(tolvex::app::TrayIconChange) override {}
    void MessageRaised(const tolvex::app::CoreMessage&) override {}
    void Announced(const tolvex::app::Announcement&) override {}
    void FirstRunWizardNeeded() override {}
};

// The longest gap between two turns of the window thread's event loop, sampled by a 1 ms timer.
class StallMeter : public QObject {
public:
    StallMeter() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    }
    void Start() {
        longest_ = 0;
        last_ = Clock::now();
        timer_.start();
    }
    double StopMs() {
        timer_.stop();
        // A last Tick counts the gap from the last timeout until now, so a stall still going on
        // when the measure stops is counted too.
        Tick();
        return longest_;
    }

private:
    void Tick() {
        const auto now = Clock::now();
        // Timeouts at 0, 1, 2 and then 47 ms give gaps of 1, 1 and 45 ms, so longest_ becomes 45.
        longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }
    QTimer timer_;
    Clock::time_point last_;
    double longest_ = 0;
};

// Waits ms milliseconds inside a nested event loop, so the window, its timers and the meter keep
// running while main waits.
void Spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// On Linux ru_maxrss is the peak resident size in KiB, so the figure never drops and dividing by
// 1024 gives MiB.
double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    const long lines = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    const int rate = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 10;
    // Set before QApplication is built, so the widgets render without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // The process id keeps runs at the same time apart, each with its own folders and its own
    // instance lock under run.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolvex-history-bench-" + std::to_string(::getpid()));
    for (const char* sub : {"conf", "logs", "httpd", "run"}) {
        std::filesystem::create_directories(folder / sub);
    }
    // Port=0 lets the system choose the listening port, which ListeningPort reads back for the
    // live load.
    std::ofstream(folder / "conf/config.conf") << "[Tolvex]\r\nStart=1\r\nPort=0\r\nMessage=0\r\n";
    std::ofstream(folder / "conf/httpd.addr.conf");
    {
        std::ofstream log(folder / "logs/access.log", std::ios::binary);
        char line[160];
        for (long i = 0; i < lines; ++i) {
            const int n = std::snprintf(
                line, sizeof line, "192.168.%ld.%ld|%02ld-12-2026 %02ld:%02ld|/muzyka/album-%ld/utwor-%ld.mp3|%s\r\n",
                (i / 256) % 256, i % 256, 1 + i % 28, (i / 60) % 24, i % 60, i % 977, i, i % 3 == 0 ? "jan" : "");
            log.write(line, n);
        }
    }
    const double logMiB = static_cast<double>(std::filesystem::file_size(folder / "logs/access.log")) / (1 << 20);
    // Taken after the log is written and before AppCore and the window exist, to set against the
    // peak after loading.
    const double rssBefore = PeakRssMiB();

    QuietEvents events;
    tolvex::app::AbsentNoIPClient noIP;
    // No first-run wizard, so Start goes straight to StartNormally unless another instance holds
    // the lock in the run folder.
    tolvex::app::AppCore core({folder.string(), (folder / "run").string(), false}, events, noIP);
    core.Start();

    StallMeter meter;
    auto* window = new tolvex::ui::HistoryWindow(core);
    auto* table = window->findChild<QTableView*>("historyTable");
    QElapsedTimer clock;
    bool painted = false;
    double firstPaintMs = 0;
    // Watches the viewport without taking its events: eventFilter returns false, so each paint
    // still reaches the view.
    struct PaintWatch : QObject {
        std::function<void()> OnPaint;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                OnPaint();
            }
            return false;
        }
    } watch;
    watch.OnPaint = [&] {
        // Requires rows in the model, so a frame painted before the log has loaded does not count
        // as the first rows.
        if (!painted && window->Model().rowCount() > 0) {
            painted = true;
            firstPaintMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
    };
    table->viewport()->installEventFilter(&watch);

    meter.Start();
    clock.start();
    window->show();
    while (window->Loading()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double loadedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // Waits up to 10 s for rows to be painted; if none are, firstPaintMs stays 0.
    while (!painted && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const double loadStallMs = meter.StopMs();

    // A scroll through the table, page by page, each page drawn before the next.
    QScrollBar* scroll = table->verticalScrollBar();
    double slowestPageMs = 0;
    const int pages = 200;
    for (int page = 0; page < pages; ++page) {
        QElapsedTimer one;
        one.start();
        // With 200 pages the value runs from 0 at page 0 to maximum() at page 199; a maximum of
        // 1,000,000 gives 502,512 at page 100, the product taken in long long so it cannot
        // overflow int.
        scroll->setValue(static_cast<int>(static_cast<long long>(scroll->maximum()) * page / (pages - 1)));
        // repaint() paints at once instead of queueing, so the timing includes drawing the page.
        table->viewport()->repaint();
        slowestPageMs = std::max(slowestPageMs, static_cast<double>(one.nsecsElapsed()) / 1e6);
    }
    const double rssAfterLoad = PeakRssMiB();

    std::printf("log: %ld lines, %.1f MiB\n", lines, logMiB);
    std::printf("open: loading panel hidden after %.0f ms, first rows painted after %.0f ms, rows %d\n", loadedMs,
                firstPaintMs, window->Model().rowCount());
    std::printf("open: longest stall of the window thread while loading %.0f ms\n", loadStallMs);
    std::printf("scroll: slowest of %d pages %.1f ms\n", pages, slowestPageMs);
    std::printf("memory: peak RSS %.0f MiB (%.0f MiB before the window)\n", rssAfterLoad, rssBefore);
    std::fflush(stdout);

    // Live load: the table scrolled to its end, so every batch also scrolls it.
    table->scrollToBottom();
    const int rowsBefore = window->Model().rowCount();
    const int port = core.ListeningPort();
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread client([&] {
        const auto start = Clock::now();
        long n = 0;
        while (!stop.load()) {
            // Request n is due at start + n / rate seconds, so at rate 1000 request 2500 is due at
            // 2.5 s; sleeping to absolute times keeps a slow exchange from shifting the later
            // ones.
            const auto due = start + std::chrono::microseconds(1'000'000LL * n / rate);
            std::this_thread::sleep_until(due);
            tolvex::testing::LoopbackClient::Exchange(port, "GET /plik" + std::to_string(n) + ".txt HTTP/1.0\r\n\r\n");
            ++n;
            sent.store(n);
        }
    });
    meter.Start();
    // The window thread runs its event loop for the whole load while the client thread sends.
    Spin(seconds * 1000);
    stop.store(true);
    client.join();
    // A further 200 ms lets rows for the last requests reach the model before they are counted.
    Spin(200);
    const double liveStallMs = meter.StopMs();
    const long arrived = window->Model().rowCount() - rowsBefore;
    std::printf("live: %ld requests in %d s (%.0f/s), %ld rows arrived, longest stall of the window thread %.1f ms\n",
                sent.load(), seconds, static_cast<double>(sent.load()) / seconds, arrived, liveStallMs);

    delete window;
    core.ShutDown();
    std::filesystem::remove_all(folder);
    return 0;
}
