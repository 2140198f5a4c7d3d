#pragma once

#include <QLabel>
#include <QString>
#include <QUrl>

namespace tolvex::ui {

// A label that opens an address (web page or mail) in the desktop's program for it: in the
// palette's link colour (made lighter or darker where it would not read on the window's
// background), underlined, hand cursor, reachable with the keyboard; its caption is its
// accessible name.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    // trailing: plain text after the link ("- Centrum pomocy"), wrapped with it when long.
    LinkLabel(const QString& caption, const QUrl& target, QWidget* parent = nullptr,
              const QString& trailing = QString());
    const QUrl& Target() const { return target_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void FollowPalette();

    QUrl target_;
    bool followingPalette_ = false;
    bool followPosted_ = false;
};

// Contrast ratio of two colours as accessibility guidelines measure it (1 to 21).
double ContrastRatio(const QColor& first, const QColor& second);

// The link colour, lightened on a dark background or darkened on a light one as far as it
// takes to read at 4.5:1 on the background; unchanged where it does already.
QColor ReadableLinkColour(const QColor& link, const QColor& background);

// "mailto:" the address with our subject line.
QUrl MailTo(const QString& address, const QString& subject);

}  // namespace tolvex::ui
