#pragma once

#include <map>

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace tolvex::testing {

// An HTTP server on 127.0.0.1 in the test's own event loop: each path gets its whole answer
// (status line, headers, body) and the connection is closed after it, as an HTTP/1.0 server
// does. A path without an answer, or any path while Hold is set, is read and never answered.
class FakeHttpServer : public QObject {
public:
    FakeHttpServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            }
        });
    }

    quint16 Port() const { return server_.serverPort(); }
    QByteArray Base() const { return "http://127.0.0.1:" + QByteArray::number(Port()); }

    void Answer(const QByteArray& path, const QByteArray& answer) { answers_[path] = answer; }
    static QByteArray Ok(const QByteArray& body) {
        return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body;
    }

    bool Hold = false;
    QList<QByteArray> Requests;  // each request head as received

private:
    void Read(QTcpSocket* socket) {
        QByteArray& head = heads_[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n")) {
            return;
        }
        Requests.push_back(head);
        const QByteArray path = head.split(' ').value(1);
        if (Hold || !answers_.contains(path)) {
            return;
        }
        socket->write(answers_[path]);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QByteArray, QByteArray> answers_;
    std::map<QTcpSocket*, QByteArray> heads_;
};

}  // namespace tolvex::testing
