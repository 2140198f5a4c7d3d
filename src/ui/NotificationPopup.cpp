#include "ui/NotificationPopup.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

#include "app/AppTexts.h"
#include "ui/Artwork.h"
#include "ui/CoreText.h"
#include "ui/WindowSizing.h"

namespace tolvex::ui {
namespace {

constexpr int kRightMargin = 11;
constexpr int kBottomMargin = 10;

void DrawArtwork(QPainter& painter, const QString& name, const QRectF& bounds) {
    QSvgRenderer renderer(ArtworkPath(name));
    renderer.render(&painter, bounds);
}

// The card's parts keep their drawn size however far the card grows with its text: the
// title stays at the top left, the globe at the bottom right; only the card stretches.
QSvgRenderer& Background() {
    static auto* renderer = new QSvgRenderer(ArtworkPath(QStringLiteral("popup/background.svg")));
    return *renderer;
}

void DrawPart(QPainter& painter, const QString& id, QPointF offset) {
    const QRectF bounds = Background().boundsOnElement(id);
    Background().render(&painter, id, bounds.translated(offset));
}

}  // namespace

NotificationCloseButton::NotificationCloseButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("closeButton"));
    setAccessibleName(QStringLiteral("Zamknij"));
    setToolTip(QStringLiteral("Zamknij"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFixedSize(16, 16);
}

void NotificationCloseButton::SetHighlighted(bool highlighted) {
    if (highlighted_ != highlighted) {
        highlighted_ = highlighted;
        update();
    }
}

void NotificationCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawArtwork(painter, highlighted_ ? QStringLiteral("popup/close-hover.svg") : QStringLiteral("popup/close.svg"),
                rect());
}

// The highlighted cross stays until the mouse moves over the rest of the window.
void NotificationCloseButton::enterEvent(QEnterEvent*) { SetHighlighted(true); }

void NotificationCloseButton::mouseMoveEvent(QMouseEvent* event) {
    SetHighlighted(true);
    QAbstractButton::mouseMoveEvent(event);
}

QRect NotificationPopup::PrimaryScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

NotificationPopup::NotificationPopup(QRect area)
    : QWidget(nullptr), area_(area.isEmpty() ? PrimaryScreenArea() : area) {
    setObjectName(QStringLiteral("notificationPopup"));
    setWindowTitle(FromCoreText(app::ApplicationTitle()));
    Qt::WindowFlags flags =
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Placed exactly where the slide puts it, above everything, whatever the window
        // manager's rules for new windows (also with none at all).
        flags |= Qt::X11BypassWindowManagerHint;
    }
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);

    statusPicture_ = new QLabel(this);
    statusPicture_->setObjectName(QStringLiteral("statusPicture"));
    statusPicture_->setFixedSize(18, 18);
    statusPicture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    statusPicture_->hide();

    messageLabel_ = new QLabel(this);
    messageLabel_->setObjectName(QStringLiteral("messageLabel"));
    messageLabel_->setAttribute(Qt::WA_TranslucentBackground);
    messageLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The card behind it is our cream picture whatever the theme, so its text stays dark.
    QPalette palette = messageLabel_->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    messageLabel_->setPalette(palette);

    closeButton_ = new NotificationCloseButton(this);
    // The places the card's picture leaves free: the status at the top left, the cross at the
    // top right, the message below them.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 5, 6, 4);
    layout->setHorizontalSpacing(0);
    layout->setVerticalSpacing(3);
    layout->addWidget(statusPicture_, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(closeButton_, 0, 2, Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(messageLabel_, 1, 0, 1, 3, Qt::AlignLeft | Qt::AlignVCenter);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
    // The message starts below the title and its rule, whatever the status picture's size.
    layout->setRowMinimumHeight(0, TitleArea().bottom() + 1 - layout->contentsMargins().top());
    connect(closeButton_, &QAbstractButton::clicked, this, [this] { slide_->SlideOut(); });

    // Until SetMessage says otherwise, it rests until closed.
    SetMessage(QString(), Kind::Info, 0);
}

void NotificationPopup::SetMessage(const QString& text, Kind kind, int seconds) {
    if (!text.isEmpty()) {
        messageLabel_->setText(text);
        messageLabel_->setAccessibleName(text);
    }
    // 240 x 48, or more when the text needs it: a big font, or the lines of both addresses.
    setFixedSize(FittingSize(*this, QSize(kWidth, kHeight)));
    switch (kind) {
        case Kind::Started: ShowStatus(QStringLiteral("started")); break;
        case Kind::Stopped: ShowStatus(QStringLiteral("stopped")); break;
        case Kind::Info: ShowStatus(QStringLiteral("info")); break;
        case Kind::Warning: ShowStatus(QStringLiteral("warning")); break;
        case Kind::Error: ShowStatus(QStringLiteral("error")); break;
    }

    const int right = area_.x() + area_.width();
    top_ = area_.y() + area_.height() - height() - kBottomMargin;
    delete slide_;
    slide_ = new NotificationSlide(this, right + 1, right - width() - kRightMargin, top_, seconds);
    connect(slide_, &NotificationSlide::Finished, this, &QWidget::close);
}

void NotificationPopup::ShowStatus(const QString& name) {
    statusName_ = name;
    statusPicture_->setPixmap(
        ArtworkPixmap(QStringLiteral("popup/status-%1.svg").arg(name), QSize(18, 18), devicePixelRatioF()));
    statusPicture_->show();
}

void NotificationPopup::showEvent(QShowEvent* event) {
    if (transparency_ != 0) {
        setWindowOpacity((255 - (transparency_ & 0xFF)) / 255.0);
    }
    slide_->Start();
    QWidget::showEvent(event);
}

QRect NotificationPopup::TitleArea() { return Background().boundsOnElement(QStringLiteral("title")).toAlignedRect(); }

void NotificationPopup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient cream(0, 0, 0, height());
    cream.setColorAt(0, QColor(0xff, 0xfb, 0xf1));
    cream.setColorAt(1, QColor(0xf6, 0xeb, 0xcf));
    painter.fillRect(rect(), cream);
    painter.setPen(QColor(0xc8, 0xb6, 0x8a));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    DrawPart(painter, QStringLiteral("globe"), QPointF(width() - kWidth, height() - kHeight));
    DrawPart(painter, QStringLiteral("title"), QPointF(0, 0));
}

void NotificationPopup::mouseMoveEvent(QMouseEvent* event) {
    closeButton_->SetHighlighted(false);
    QWidget::mouseMoveEvent(event);
}

}  // namespace tolvex::ui
