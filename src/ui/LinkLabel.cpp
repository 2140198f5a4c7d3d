#include "ui/LinkLabel.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <algorithm>
#include <cmath>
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
    FollowPalette();
}

void LinkLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    const QEvent::Type type = event->type();
    if ((type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange || type == QEvent::ParentChange) &&
        !followingPalette_ && !followPosted_) {
        // Once every widget has the new palette: the parent may get it after this label.
        followPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                followPosted_ = false;
                FollowPalette();
            },
            Qt::QueuedConnection);
    }
}

void LinkLabel::FollowPalette() {
    if (followingPalette_) {
        return;
    }
    // From the theme's colours as the parent has them: ours holds the adjusted link colour.
    const QPalette theme = parentWidget() != nullptr ? parentWidget()->palette() : QApplication::palette(this);
    const QColor readable = ReadableLinkColour(theme.color(QPalette::Link), theme.color(QPalette::Window));
    if (palette().color(QPalette::Link) == readable) {
        return;
    }
    followingPalette_ = true;
    // Only the link roles are our own; the rest still comes from the parent.
    QPalette own = palette();
    own.setColor(QPalette::Link, readable);
    own.setColor(QPalette::LinkVisited, readable);
    setPalette(own);
    followingPalette_ = false;
}

namespace {

double Luminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

}  // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const double a = Luminance(first);
    const double b = Luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableLinkColour(const QColor& link, const QColor& background) {
    constexpr double kReadable = 4.5;
    if (ContrastRatio(link, background) >= kReadable) {
        return link;
    }
    const bool darkBackground = Luminance(background) < 0.18;
    QColor colour = link.toHsl();
    // Towards white or black, keeping the hue: never more than these steps, white and black
    // read on every background that needs them.
    for (int step = 0; step < 40 && ContrastRatio(colour, background) < kReadable; ++step) {
        const float lightness = colour.lightnessF() + (darkBackground ? 0.025F : -0.025F);
        colour.setHslF(colour.hslHueF(), colour.hslSaturationF(), std::clamp(lightness, 0.0F, 1.0F));
    }
    return colour.toRgb();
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
