#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>

class QNetworkAccessManager;

namespace tolvex::ui {

// One GET through Qt's network access: the system's proxy, HTTP and HTTPS, redirects followed
// (at most ten, never from HTTPS down to HTTP). The body is whatever the server sent, whatever
// its status; a fetch that has not ended within the time limit (15 s), or an answer of more
// than 4 MiB, fails.
class HttpFetch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTimeLimit{15000};

    explicit HttpFetch(QObject* parent = nullptr);
    ~HttpFetch() override;

    // Starts a fetch; one that is still running is cancelled first (without Failed).
    void Start(const QUrl& url);
    // Ends a running fetch: Failed follows at once. Nothing happens when none runs.
    void Cancel();
    bool Running() const { return reply_ != nullptr; }
    void SetTimeLimit(std::chrono::milliseconds limit) { limit_.setInterval(limit); }

signals:
    // The request went out on an open connection; Disconnected follows it, once, at the end.
    void Connected();
    void Disconnected();
    void Finished(const QByteArray& body);
    void Failed();

private:
    void OnFinished();
    void Fail();
    void DropReply();

    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> reply_;
    QTimer limit_;
    bool connected_ = false;
};

}  // namespace tolvex::ui
