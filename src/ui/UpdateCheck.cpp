/*
 * Checks for updates in two fetches through the one HttpFetch member: the version document first,
 * then, only when it differs from the running version, the news document. stage_ says which reply
 * is awaited; OnFinished moves it from Version to News to Idle, and OnFailed reports Failed only
 * while a check runs. The news bytes pass through a temporary file and are decoded as RTF, UTF-8
 * or the Polish Windows code page.
 */
#include "ui/UpdateCheck.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "platform/CodePage.h"
#include "platform/ProgramVersion.h"
#include "ui/CoreText.h"
#include "ui/RtfText.h"
#include "ui/MakerAddresses.h"

namespace tolvex::ui {
namespace {

QUrl WithPath(const QUrl& base, const char* path) {
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith('/')) {
        text.chop(1);
    }
    return QUrl(text + QString::fromLatin1(path));
}

// The news goes to disk and back as the original check did; the folder is private (0700)
// and goes with everything in it, so no other user sees or swaps the file.
bool PassThroughTempFile(const QByteArray& body, QByteArray& readBack) {
    // The folder is removed with its contents when it goes out of scope, on every return.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        return false;
    }
    QFile file(folder.filePath(QStringLiteral("whatnew.tmp")));
    // A short write counts as failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(body) != body.size()) {
        return false;
    }
    file.close();
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    readBack = file.readAll();
    file.close();
    // A failed removal fails the whole pass, though readBack is already filled.
    return file.remove();
}

}  // namespace

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent) {
    connect(&fetch_, &HttpFetch::Connected, this, &UpdateCheck::Connected);
    connect(&fetch_, &HttpFetch::Disconnected, this, &UpdateCheck::Disconnected);
    connect(&fetch_, &HttpFetch::Finished, this, &UpdateCheck::OnFinished);
    connect(&fetch_, &HttpFetch::Failed, this, &UpdateCheck::OnFailed);
}

QByteArray UpdateCheck::RunningVersion() {
    return CoreBytes(platform::kProgramVersion);
}

QUrl UpdateCheck::ServerBase() {
    // An empty variable counts as unset.
    const QByteArray fromEnvironment = qgetenv("TOLVEX_UPDATE_URL");
    return QUrl(fromEnvironment.isEmpty() ? QString::fromLatin1(kUpdateServer) : QString::fromUtf8(fromEnvironment));
}

void UpdateCheck::Start() {
    stage_ = Stage::Version;
    fetch_.Start(WithPath(ServerBase(), kVersionPath));
}

void UpdateCheck::Cancel() {
    if (Running()) {
        fetch_.Cancel();
    }
}

QString UpdateCheck::NewsText(const QByteArray& document) {
    const std::string_view bytes(document.constData(), static_cast<std::size_t>(document.size()));
    if (IsRtf(bytes)) {
        return FromCoreText(RtfToText(bytes));
    }
    return PlainText(document);
}

QString UpdateCheck::PlainText(const QByteArray& document) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(document);
    // Any invalid UTF-8 sequence sends the whole document to the code-page decoder; the two are
    // never mixed.
    if (!utf8.hasError()) {
        return text;
    }
    // An older server's text in the Polish Windows code page.
    return FromCoreText(
        platform::Cp1250ToUtf8(std::string_view(document.constData(), static_cast<std::size_t>(document.size()))));
}

void UpdateCheck::OnFinished(const QByteArray& body) {
    if (stage_ == Stage::Version) {
        // Emitted for every version body, before the comparison.
        emit VersionReceived(body);
        // The whole body counts: "1.1" and a line break is another version.
        if (body == RunningVersion()) {
            stage_ = Stage::Idle;
            emit UpToDate();
            return;
        }
        stage_ = Stage::News;
        fetch_.Start(WithPath(ServerBase(), kNewsPath));
        return;
    }
    if (stage_ == Stage::News) {
        // Idle before the file step, so a later failure report from the fetch is ignored.
        stage_ = Stage::Idle;
        QByteArray news;
        if (!PassThroughTempFile(body, news)) {
            emit Failed();
            return;
        }
        emit NewsReceived(NewsText(news));
    }
}

void UpdateCheck::OnFailed() {
    // After UpToDate, the news or an earlier failure, a failure from the fetch is dropped.
    if (stage_ == Stage::Idle) {
        return;
    }
    stage_ = Stage::Idle;
    emit Failed();
}

}  // namespace tolvex::ui
