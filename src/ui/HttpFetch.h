#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QTcpSocket;

namespace tolvex::ui {

// One HTTP/1.0 GET on a connection of its own: the body is everything after the header lines
// until the server closes the connection. The status is not looked at, except that 300, 301
// and 302 are first followed to their Location (at most ten times). No time limit: it lasts
// until the server closes or Cancel is called; an answer of more than 4 MiB fails.
class HttpFetch : public QObject {
    Q_OBJECT
public:
    explicit HttpFetch(QObject* parent = nullptr);
    ~HttpFetch() override;

    // Starts a fetch; one that is still running is cancelled first (without Failed).
    void Start(const QUrl& url);
    // Ends a running fetch: Failed follows at once. Nothing happens when none runs.
    void Cancel();
    bool Running() const { return socket_ != nullptr; }

signals:
    void Connected();
    void Disconnected();
    void Finished(const QByteArray& body);
    void Failed();

private:
    void Open(const QUrl& url);
    void OnConnected();
    void OnClosed();
    void Fail();
    void DropSocket();

    QTcpSocket* socket_ = nullptr;
    QUrl url_;
    QByteArray received_;
    int redirects_ = 0;
    bool connected_ = false;
};

}  // namespace tolvex::ui
