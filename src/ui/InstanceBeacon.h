#pragma once

#include <QLocalServer>
#include <QObject>
#include <chrono>
#include <functional>
#include <string>

namespace tolvex::ui {

// How a second start finds the program already running: a local socket beside the
// single-instance lock, on which the running program is asked to show itself. Only the
// holder of the lock listens, so a socket file left by one that ended abruptly is replaced.
class InstanceBeacon final : public QObject {
    Q_OBJECT
public:
    // show: brings the program forward (the status window raised, or the tray menu opened).
    InstanceBeacon(const std::string& runtimeFolder, std::function<void()> show, QObject* parent = nullptr);

    bool Listening() const { return server_.isListening(); }

    static QString SocketPath(const std::string& runtimeFolder);

private:
    QLocalServer server_;
    std::function<void()> show_;
};

// Asks the running instance to show itself; true once it said it did, within the time.
bool AskRunningInstanceToShow(const std::string& runtimeFolder, std::chrono::milliseconds timeout);

}  // namespace tolvex::ui
