#include "ui/WelcomeWizard.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <utility>

#include "platform/FileError.h"
#include "ui/Artwork.h"
#include "ui/MakerAddresses.h"
#include "ui/MessageBoxes.h"

namespace tolvex::ui {
namespace {

QFont SmallFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

// The web address as a person types it: no scheme, no trailing "/".
QString ShownAddress(const QUrl& url) {
    return url.host() + (url.path() == QLatin1String("/") ? QString() : url.path());
}

}  // namespace

WelcomeWizard::WelcomeWizard(std::function<void()> finishFirstRun, std::function<void()> closed)
    : QWidget(nullptr), finishFirstRun_(std::move(finishFirstRun)), closed_(std::move(closed)) {
    setObjectName(QStringLiteral("welcomeWizard"));
    setWindowTitle(QStringLiteral("Tolvex Mirrowind 1.1"));
    setWindowIcon(ArtworkIcon(QStringLiteral("app/tolvex-mirrowind.svg")));
    // A fixed frame with the close button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    setFont(SmallFont());

    // The one page of the window, its tab hidden; the background shows through it.
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("welcomePage"));
    page->setGeometry(0, 24, 553, 353);

    auto* welcome = new QLabel(QStringLiteral("Witamy!"), page);
    welcome->setObjectName(QStringLiteral("welcomeLabel"));
    QFont heading;
    heading.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    heading.setPixelSize(19);
    heading.setBold(true);
    welcome->setFont(heading);
    welcome->move(8, 8);
    welcome->adjustSize();

    auto* frame = new QFrame(page);
    frame->setObjectName(QStringLiteral("welcomeFrame"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setGeometry(72, 40, 398, 225);
    auto* picture = new QLabel(frame);
    picture->setObjectName(QStringLiteral("welcomePicture"));
    picture->setGeometry(frame->contentsRect());
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(ArtworkPixmap(QStringLiteral("wizard/welcome.svg"), frame->contentsRect().size(),
                                     devicePixelRatioF()));

    auto* hint = new QLabel(
        QStringLiteral("Wszystkich ustawień możemy dokonać klikając w ikonke programu znajdującą się obok zegara "
                       "systemowego,a następnie wybierając z menu pozycje \"Ustawienia\"."),
        page);
    hint->setObjectName(QStringLiteral("hintLabel"));
    hint->setWordWrap(true);
    // Three lines in most Linux fonts; the room between the picture and the button holds them.
    hint->setGeometry(64, 272, 417, 46);

    finishButton_ = new QPushButton(QStringLiteral("&Zakończ"), this);
    finishButton_->setObjectName(QStringLiteral("finishButton"));
    finishButton_->setIcon(ArtworkIcon(QStringLiteral("wizard/finish.svg")));
    finishButton_->setGeometry(464, 344, 75, 25);
    finishButton_->setDefault(true);
    connect(finishButton_, &QPushButton::clicked, this, &WelcomeWizard::Finish);

    QFont italic = SmallFont();
    italic.setItalic(true);
    const QString mail = QString::fromLatin1(kRelationsMail);
    mailLink_ = new LinkLabel(mail, MailTo(mail, QStringLiteral("[Tolvex] ")), this);
    mailLink_->setObjectName(QStringLiteral("mailLink"));
    mailLink_->setFont(italic);
    mailLink_->adjustSize();
    mailLink_->move(9, 384);

    const QUrl site(QString::fromLatin1(kWebSite));
    siteLink_ = new LinkLabel(ShownAddress(site), site, this);
    siteLink_->setObjectName(QStringLiteral("siteLink"));
    siteLink_->setFont(italic);
    siteLink_->setAlignment(Qt::AlignRight);
    siteLink_->adjustSize();
    // Right-aligned: it grows to the left from the window's right margin.
    siteLink_->move(kWidth - 9 - siteLink_->width(), 384);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void WelcomeWizard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QSvgRenderer(ArtworkPath(QStringLiteral("wizard/background.svg"))).render(&painter, rect());
}

void WelcomeWizard::Finish() {
    try {
        finishFirstRun_();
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
