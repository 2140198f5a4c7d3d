#include "ui/WelcomeWizard.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <utility>

#include "platform/FileError.h"
#include "ui/Artwork.h"
#include "ui/MakerAddresses.h"
#include "ui/MessageBoxes.h"
#include "ui/WindowSizing.h"

namespace tolvex::ui {
namespace {

// The size of the picture in the sunken frame, as drawn.
constexpr QSize kPictureSize(398, 225);

// The web address as a person types it: no scheme, no trailing "/".
QString ShownAddress(const QUrl& url) {
    return url.host() + (url.path() == QLatin1String("/") ? QString() : url.path());
}

}  // namespace

WelcomeWizard::WelcomeWizard(std::function<void(bool)> finishFirstRun, std::function<void()> closed)
    : QDialog(nullptr), finishFirstRun_(std::move(finishFirstRun)), closed_(std::move(closed)) {
    setObjectName(QStringLiteral("welcomeWizard"));
    setWindowTitle(QStringLiteral("Tolvex Mirrowind 1.1"));
    setWindowIcon(ArtworkIcon(QStringLiteral("app/tolvex-mirrowind.svg")));
    // A fixed frame with the close button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* welcome = new QLabel(QStringLiteral("Witamy!"), this);
    welcome->setObjectName(QStringLiteral("welcomeLabel"));
    QFont heading = font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.6);
    welcome->setFont(heading);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("welcomeFrame"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* picture = new QLabel(frame);
    picture->setObjectName(QStringLiteral("welcomePicture"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setFixedSize(kPictureSize);
    picture->setPixmap(ArtworkPixmap(QStringLiteral("wizard/welcome.svg"), kPictureSize, devicePixelRatioF()));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(frame->frameWidth(), frame->frameWidth(), frame->frameWidth(), frame->frameWidth());
    frameLayout->addWidget(picture);

    auto* hint = new QLabel(
        QStringLiteral("Wszystkich ustawień możemy dokonać klikając w ikonkę programu znajdującą się obok zegara "
                       "systemowego, a następnie wybierając z menu pozycję \"Ustawienia\"."),
        this);
    hint->setObjectName(QStringLiteral("hintLabel"));
    hint->setWordWrap(true);
    // As wide as the picture above it and never narrower: it wraps into more lines instead.
    hint->setMinimumWidth(kPictureSize.width());
    hint->setMaximumWidth(kPictureSize.width() + 20);

    // Ticked: most users sit behind a home router, and without a forwarded port friends on the
    // internet reach nothing.
    routerPortsCheck_ = new QCheckBox(QStringLiteral("&Otwieraj port na routerze (UPnP / NAT-PMP)"), this);
    routerPortsCheck_->setObjectName(QStringLiteral("routerPortsCheck"));
    routerPortsCheck_->setToolTip(QStringLiteral("Router przekieruje port serwera na ten komputer, aby znajomi "
                                                 "z internetu mogli się połączyć."));
    routerPortsCheck_->setChecked(true);

    finishButton_ = new QPushButton(QStringLiteral("&Zakończ"), this);
    finishButton_->setObjectName(QStringLiteral("finishButton"));
    finishButton_->setIcon(ArtworkIcon(QStringLiteral("wizard/finish.svg")));
    finishButton_->setDefault(true);
    connect(finishButton_, &QPushButton::clicked, this, &WelcomeWizard::Finish);

    QFont italic = font();
    italic.setItalic(true);
    const QString mail = QString::fromLatin1(kRelationsMail);
    mailLink_ = new LinkLabel(mail, MailTo(mail, QStringLiteral("[Tolvex] ")), this);
    mailLink_->setObjectName(QStringLiteral("mailLink"));
    mailLink_->setFont(italic);

    const QUrl site(QString::fromLatin1(kWebSite));
    siteLink_ = new LinkLabel(ShownAddress(site), site, this);
    siteLink_->setObjectName(QStringLiteral("siteLink"));
    siteLink_->setFont(italic);
    siteLink_->setAlignment(Qt::AlignRight);

    // Centred in a row of its own, not by alignment: the row works out the hint's width before
    // its height, so the wrapped lines all get their room.
    auto* hintRow = new QHBoxLayout;
    hintRow->addStretch();
    hintRow->addWidget(hint);
    hintRow->addStretch();
    auto* finishRow = new QHBoxLayout;
    finishRow->addStretch();
    finishRow->addWidget(finishButton_);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(mailLink_);
    linkRow->addStretch();
    linkRow->addWidget(siteLink_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 16, 12, 8);
    layout->addWidget(welcome, 0, Qt::AlignLeft);
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    layout->addLayout(hintRow);
    layout->addWidget(routerPortsCheck_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addLayout(finishRow);
    layout->addLayout(linkRow);

    setFixedSize(FittingSize(*this, QSize(kWidth, kHeight)));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

// The background of the palette, light or dark, shaded from top to bottom, under a line in its
// highlight colour, so the palette's text reads on it.
void WelcomeWizard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor window = palette().color(QPalette::Window);
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, window.lighter(106));
    shade.setColorAt(1, window.darker(112));
    painter.fillRect(rect(), shade);
    painter.fillRect(QRect(0, 0, width(), 3), palette().color(QPalette::Highlight));
}

void WelcomeWizard::Finish() {
    try {
        finishFirstRun_(routerPortsCheck_->isChecked());
    } catch (const platform::FileError& error) {
        // The window stays; closing it still starts the program, and it comes back next time.
        ShowErrorBox(error);
        return;
    }
    close();
}

void WelcomeWizard::closeEvent(QCloseEvent* event) {
    hide();
    if (auto closed = std::exchange(closed_, nullptr)) {
        RunUserAction(closed);
    }
    event->accept();
}

}  // namespace tolvex::ui
