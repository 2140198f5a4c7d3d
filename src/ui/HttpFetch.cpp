#include "ui/HttpFetch.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "platform/ProgramVersion.h"
#include "ui/CoreText.h"

namespace tolvex::ui {
namespace {

constexpr int kMaxRedirects = 10;
// A version text and a page of news are a few hundred bytes; a server sending without end
// must not take the program's memory with it.
constexpr qint64 kMaxAnswerBytes = 4 * 1024 * 1024;

// The server answered with a status line: an error status (404, 500) is an answer too, and its
// body is what the server said; no connection, a broken answer or too many redirects are not.
bool Answered(const QNetworkReply& reply) {
    using E = QNetworkReply::NetworkError;
    const E error = reply.error();
    const bool errorStatus = (error >= E::ContentAccessDenied && error <= E::UnknownContentError) ||
                             (error >= E::InternalServerError && error <= E::UnknownServerError);
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && (error == E::NoError || errorStatus);
}

}  // namespace

HttpFetch::HttpFetch(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {
    // The proxy the desktop is set up with (http_proxy, no_proxy and the like).
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    limit_.setSingleShot(true);
    limit_.setInterval(kTimeLimit);
    connect(&limit_, &QTimer::timeout, this, &HttpFetch::Fail);
}

HttpFetch::~HttpFetch() { DropReply(); }

void HttpFetch::Start(const QUrl& url) {
    DropReply();
    connected_ = false;
    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setHeader(QNetworkRequest::UserAgentHeader, "Tolvex Mirrowind/" + CoreBytes(platform::kProgramVersion));
    request.setRawHeader("Accept", "text/html, */*");
    // One request now and then: no connection to keep open for a next one.
    request.setRawHeader("Connection", "close");
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::requestSent, this, [this] {
        // Sent again after each redirect: the progress bar runs once for the whole fetch.
        if (!connected_) {
            connected_ = true;
            emit Connected();
        }
    });
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kMaxAnswerBytes) {
            Fail();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &HttpFetch::OnFinished);
    limit_.start();
}

void HttpFetch::OnFinished() {
    if (reply_ == nullptr) {
        return;
    }
    if (!Answered(*reply_)) {
        Fail();
        return;
    }
    const QByteArray body = reply_->readAll();
    const bool wasConnected = connected_;
    DropReply();
    if (wasConnected) {
        emit Disconnected();
    }
    emit Finished(body);
}

void HttpFetch::Fail() {
    if (reply_ == nullptr) {
        return;
    }
    const bool wasConnected = connected_;
    DropReply();
    if (wasConnected) {
        emit Disconnected();
    }
    emit Failed();
}

void HttpFetch::Cancel() { Fail(); }

void HttpFetch::DropReply() {
    limit_.stop();
    if (reply_ == nullptr) {
        return;
    }
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    // Deleted later: this may run inside one of the reply's own signals.
    reply->deleteLater();
}

}  // namespace tolvex::ui
