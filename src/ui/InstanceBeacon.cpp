/*
 * Carries out both ends of the single-instance handshake over a local socket. InstanceBeacon
 * listens in the running program, and a second start calls AskRunningInstanceToShow. The exchange
 * is one line each way, kRequest and then kAnswer, after which the listener closes the connection.
 */
#include "ui/InstanceBeacon.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include "ui/CoreText.h"

namespace tolvex::ui {
namespace {

constexpr char kRequest[] = "show\n";
constexpr char kAnswer[] = "shown\n";

}  // namespace

QString InstanceBeacon::SocketPath(const std::string& runtimeFolder) {
    return FromCoreText(runtimeFolder) + QStringLiteral("/TolvexMirrowind.socket");
}

InstanceBeacon::InstanceBeacon(const std::string& runtimeFolder, std::function<void()> show, QObject* parent)
    : QObject(parent), show_(std::move(show)) {
    const QString path = SocketPath(runtimeFolder);
    // Removes a socket file left behind so that listen can take the path; UserAccessOption limits
    // connections to the same user.
    QLocalServer::removeServer(path);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // Without it a second start still finds the lock and says the program runs.
    server_.listen(path);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_.nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (!client->canReadLine()) {
                    return;
                }
                // Any other first line gets no reply, only the close.
                if (client->readLine(16) == kRequest) {
                    show_();
                    client->write(kAnswer);
                    client->flush();
                }
                client->disconnectFromServer();
            });
        }
    });
}

bool AskRunningInstanceToShow(const std::string& runtimeFolder, std::chrono::milliseconds timeout) {
    // A single deadline covers connecting, writing and reading, so the whole exchange takes at
    // most timeout.
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    socket.connectToServer(InstanceBeacon::SocketPath(runtimeFolder));
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    // The reply may arrive in pieces, so the loop waits until a whole line is there or the time
    // runs out.
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            return false;
        }
    }
    return socket.readLine(16) == kAnswer;
}

}  // namespace tolvex::ui
