#pragma once

#include <QLabel>
#include <QString>
#include <QUrl>

namespace tolvex::ui {

// A label that opens an address (web page or mail) in the desktop's program for it: in the
// palette's link colour, underlined, hand cursor, reachable with the keyboard; its caption is its accessible name.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    // trailing: plain text after the link ("- Centrum pomocy"), wrapped with it when long.
    LinkLabel(const QString& caption, const QUrl& target, QWidget* parent = nullptr,
              const QString& trailing = QString());
    const QUrl& Target() const { return target_; }

private:
    QUrl target_;
};

// "mailto:" the address with our subject line.
QUrl MailTo(const QString& address, const QString& subject);

}  // namespace tolvex::ui
