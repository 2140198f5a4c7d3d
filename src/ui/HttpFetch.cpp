#include "ui/HttpFetch.h"

#include <QTcpSocket>

namespace tolvex::ui {
namespace {

constexpr int kMaxRedirects = 10;
// A version text and a page of news are a few hundred bytes; a server sending without end
// must not take the program's memory with it.
constexpr qsizetype kMaxAnswerBytes = 4 * 1024 * 1024;

struct Answer {
    int Status = 0;  // 0: no status line (a bare body)
    QByteArray Location;
    QByteArray Body;
};

Answer ParseAnswer(const QByteArray& data) {
    Answer answer;
    if (!data.startsWith("HTTP/")) {
        answer.Body = data;
        return answer;
    }
    qsizetype headEnd = data.indexOf("\r\n\r\n");
    qsizetype bodyStart = headEnd + 4;
    const qsizetype lfEnd = data.indexOf("\n\n");
    if (lfEnd >= 0 && (headEnd < 0 || lfEnd < headEnd)) {
        headEnd = lfEnd;
        bodyStart = lfEnd + 2;
    }
    if (headEnd < 0) {
        headEnd = data.size();
        bodyStart = data.size();
    }
    const QList<QByteArray> lines = data.left(headEnd).split('\n');
    const QList<QByteArray> statusParts = lines.value(0).trimmed().split(' ');
    answer.Status = statusParts.value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Location", Qt::CaseInsensitive) == 0) {
            answer.Location = line.mid(colon + 1).trimmed();
        }
    }
    answer.Body = data.mid(bodyStart);
    return answer;
}

}  // namespace

HttpFetch::HttpFetch(QObject* parent) : QObject(parent) {}

HttpFetch::~HttpFetch() { DropSocket(); }

void HttpFetch::Start(const QUrl& url) {
    DropSocket();
    redirects_ = 0;
    Open(url);
}

void HttpFetch::Open(const QUrl& url) {
    url_ = url;
    received_.clear();
    connected_ = false;
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &HttpFetch::OnConnected);
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        received_ += socket_->readAll();
        if (received_.size() > kMaxAnswerBytes) {
            Fail();
        }
    });
    connect(socket_, &QTcpSocket::disconnected, this, &HttpFetch::OnClosed);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // The server closing the connection is how a body ends; the disconnected signal follows.
        if (error != QAbstractSocket::RemoteHostClosedError) {
            Fail();
        }
    });
    socket_->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
}

void HttpFetch::OnConnected() {
    connected_ = true;
    emit Connected();
    QByteArray path = url_.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty()) {
        path = "/";
    }
    if (url_.hasQuery()) {
        path += '?' + url_.query(QUrl::FullyEncoded).toLatin1();
    }
    QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
    if (url_.port() != -1 && url_.port() != 80) {
        host += ':' + QByteArray::number(url_.port());
    }
    socket_->write("GET " + path + " HTTP/1.0\r\nHost: " + host +
                   "\r\nAccept: text/html, */*\r\nUser-Agent: Tolvex Mirrowind/1.1\r\n\r\n");
}

void HttpFetch::OnClosed() {
    if (socket_ == nullptr) {
        return;
    }
    received_ += socket_->readAll();
    emit Disconnected();
    const Answer answer = ParseAnswer(received_);
    const QUrl base = url_;
    DropSocket();
    if (answer.Status == 300 || answer.Status == 301 || answer.Status == 302) {
        const QUrl next = base.resolved(QUrl::fromEncoded(answer.Location));
        if (answer.Location.isEmpty() || ++redirects_ > kMaxRedirects || next.scheme() != "http") {
            emit Failed();
            return;
        }
        Open(next);
        return;
    }
    emit Finished(answer.Body);
}

void HttpFetch::Fail() {
    if (socket_ == nullptr) {
        return;
    }
    const bool wasConnected = connected_;
    DropSocket();
    if (wasConnected) {
        emit Disconnected();
    }
    emit Failed();
}

void HttpFetch::Cancel() { Fail(); }

void HttpFetch::DropSocket() {
    if (socket_ == nullptr) {
        return;
    }
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    // Deleted later: this may run inside one of the socket's own signals.
    socket->deleteLater();
}

}  // namespace tolvex::ui
