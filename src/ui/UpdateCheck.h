#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include "ui/HttpFetch.h"

namespace tolvex::ui {

// The update check of the information window, apart from it: the version text from the
// update server, and, when it is not exactly the running version, the news of the new one,
// passed through "whatnew.tmp" in a private temporary folder that is removed afterwards.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheck(QObject* parent = nullptr);

    // platform::kProgramVersion, as the update server writes it
    static QByteArray RunningVersion();
    // TOLVEX_UPDATE_URL when it is set (e.g. "http://127.0.0.1:8081"), else our update server.
    static QUrl ServerBase();

    void Start();
    // How long each of its two fetches may take (15 s unless changed).
    void SetTimeLimit(std::chrono::milliseconds limit) { fetch_.SetTimeLimit(limit); }
    // Ends a running check; Failed follows. Nothing happens when none runs.
    void Cancel();
    bool Running() const { return stage_ != Stage::Idle; }

    // The news as text: RTF read by our reader, other bytes as UTF-8 when they are that, else
    // in the Polish Windows code page.
    static QString NewsText(const QByteArray& document);
    // Bytes of a text document: UTF-8 when they are that, else the Polish Windows code page.
    static QString PlainText(const QByteArray& document);

signals:
    // The connection of either fetch opened or closed (the progress bar follows them).
    void Connected();
    void Disconnected();
    // The version document arrived, whatever it holds.
    void VersionReceived(const QByteArray& body);
    // It is exactly the running version: the check ends here.
    void UpToDate();
    // The news of the newer version: the check ends here.
    void NewsReceived(const QString& text);
    // No connection, a cancel, or the temporary file could not be written or read.
    void Failed();

private:
    enum class Stage { Idle, Version, News };
    void OnFinished(const QByteArray& body);
    void OnFailed();

    HttpFetch fetch_;
    Stage stage_ = Stage::Idle;
};

}  // namespace tolvex::ui
