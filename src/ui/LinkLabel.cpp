#include "ui/LinkLabel.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace tolvex::ui {

LinkLabel::LinkLabel(const QString& caption, const QUrl& target, QWidget* parent, const QString& trailing)
    : QLabel(parent), target_(target) {
    setTextFormat(Qt::RichText);
    // No colour of its own: the label draws anchors in the palette's link colour, which a dark
    // theme sets to one that reads on its background.
    QString text = QStringLiteral("<a href=\"%1\" style=\"text-decoration:underline\">%2</a>")
                       .arg(target.toString(QUrl::FullyEncoded).toHtmlEscaped(), caption.toHtmlEscaped());
    if (!trailing.isEmpty()) {
        text += QLatin1Char(' ') + trailing.toHtmlEscaped();
        setWordWrap(true);
    }
    setText(text);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(caption);
    // A failure of the desktop's opener is not reported.
    connect(this, &QLabel::linkActivated, this, [this] { QDesktopServices::openUrl(target_); });
}

QUrl MailTo(const QString& address, const QString& subject) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QString(subject).replace(' ', QStringLiteral("%20")));
    url.setQuery(query);
    return url;
}

}  // namespace tolvex::ui
