/*
 * Builds the "Informacje" dialog's three tabs and runs the update check on the middle one. Tab
 * switches go through OnTabChanged: leaving the update tab resets it through ResetUpdateTab, and
 * entering it starts check_ through StartCheck. The constructor's handlers turn check_'s signals
 * into the progress bar, the version labels, the news text and the Download button. A failed check
 * sets unreachable_, and from then on tab changes no longer reset or restart anything. The
 * destructor and done() disconnect from check_ before cancelling it, so no handler touches the
 * window while it closes.
 */
#include "ui/InformationWindow.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "ui/Artwork.h"
#include "ui/LinkLabel.h"
#include "ui/MakerAddresses.h"
#include "ui/MessageBoxes.h"
#include "ui/WindowSizing.h"

namespace tolvex::ui {
namespace {

// Position of the update tab among the tabs the constructor adds (information 0, update 1, help
// 2). Reordering the addTab calls must move this too, or OnTabChanged would start and reset the
// check on the wrong tab.
constexpr int kUpdateTabIndex = 1;

// All three tabs use this, and each call makes a new label owned by the given tab. The pixmap is
// drawn at the parent's device pixel ratio so it stays sharp on high-density screens, while the
// fixed size keeps it at 32 logical pixels in the layout.
QLabel* ProgramIcon(QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setObjectName(QStringLiteral("programIcon"));
    icon->setPixmap(
        ArtworkPixmap(QStringLiteral("app/tolvex-mirrowind.svg"), QSize(32, 32), parent->devicePixelRatioF()));
    icon->setFixedSize(32, 32);
    icon->setAccessibleName(QStringLiteral("Tolvex Mirrowind"));
    return icon;
}

// Dimmed as the palette dims a hint, so it reads on a light and on a dark theme.
QLabel* GreyHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Concatenates base and path as Latin-1 text before parsing, so the path must bring its own
// leading separator; nothing is inserted or escaped between them.
QUrl At(const char* base, const char* path) { return QUrl(QString::fromLatin1(base) + QString::fromLatin1(path)); }

}  // namespace

InformationWindow::InformationWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("informationWindow"));
    setWindowTitle(QStringLiteral("Informacje"));
    // CustomizeWindowHint turns off the default decorations, so only the title, system menu,
    // minimize and close buttons listed here appear: no maximize button and no context-help
    // button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(ArtworkIcon(QStringLiteral("app/tolvex-mirrowind.svg")));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    tabs_->addTab(BuildInformationTab(), QStringLiteral("&Informacje"));
    // Kept in a member so the tab can be referred to later; it is added second and must stay at
    // kUpdateTabIndex.
    updateTab_ = BuildUpdateTab();
    tabs_->addTab(updateTab_, QStringLiteral("&Aktualizacja"));
    tabs_->addTab(BuildHelpTab(), QStringLiteral("Po&moc"));
    // Index 0 is set before the currentChanged connection, so building the window starts no check;
    // shownTab_ starts at 0 to match.
    tabs_->setCurrentIndex(0);
    connect(tabs_, &QTabWidget::currentChanged, this, &InformationWindow::OnTabChanged);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("buttons"));
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(buttons);
    // Sized once the layout holds every tab, with the version labels already hidden by
    // BuildUpdateTab.
    FitToContents(*this);

    // An endless sweep: every 250 ms the bar gains 5, so it fills in 20 ticks (5 s), and from 100
    // the next tick drops it to 0 (95, 100, 0, 5, ...).
    progressTimer_.setInterval(250);
    connect(&progressTimer_, &QTimer::timeout, this,
            [this] { progress_->setValue(progress_->value() >= 100 ? 0 : progress_->value() + 5); });
    connect(&check_, &UpdateCheck::Connected, this, [this] {
        progress_->setValue(0);
        progressTimer_.start();
    });
    connect(&check_, &UpdateCheck::Disconnected, this, [this] {
        progressTimer_.stop();
        progress_->setValue(100);
    });
    // The label shows UpdateCheck::PlainText(body), but the labels are revealed only when the raw
    // body differs from the running version; the "please wait" news stays until NewsReceived
    // replaces it.
    connect(&check_, &UpdateCheck::VersionReceived, this, [this](const QByteArray& body) {
        news_->setPlainText(QStringLiteral("Wykryto nową wersję. Proszę czekać..."));
        newVersion_->setText(UpdateCheck::PlainText(body));
        runningVersion_->setText(QString::fromLatin1(UpdateCheck::RunningVersion()));
        if (body != UpdateCheck::RunningVersion()) {
            SetVersionLabelsVisible(true);
        }
    });
    connect(&check_, &UpdateCheck::NewsReceived, this, [this](const QString& text) {
        news_->setPlainText(text);
        // Download becomes clickable only once the news text has arrived; ResetUpdateTab disables
        // it again.
        download_->setEnabled(true);
    });
    connect(&check_, &UpdateCheck::UpToDate, this, [this] {
        news_->clear();
        OpenBox(this, QMessageBox::Information, ProgramBoxTitle(), QStringLiteral("Posiadana wersja jest najnowsza."));
    });
    // Offline, a box at every visit of the tab would nag: the tab says it, and the window does
    // not ask again until it is opened anew.
    connect(&check_, &UpdateCheck::Failed, this, [this] {
        // ResetUpdateTab raises leavingUpdateTab_ around its Cancel, so a Failed signal emitted
        // during that cancel is not taken for an unreachable server.
        if (leavingUpdateTab_) {
            return;
        }
        unreachable_ = true;
        news_->setPlainText(UnreachableText());
    });
}

InformationWindow::~InformationWindow() {
    // A fetch still running ends without a box: nobody is there to read it.
    check_.disconnect(this);
    check_.Cancel();
}

QWidget* InformationWindow::BuildInformationTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("informationTab"));
    auto* picture = new QLabel(tab);
    picture->setObjectName(QStringLiteral("logoPicture"));
    // The logo is inked in the window text colour so it reads on light and dark themes; it is
    // drawn once, here.
    picture->setPixmap(InkedArtworkPixmap(QStringLiteral("windows/logo.svg"), QSize(160, 80), devicePixelRatioF(),
                                          palette().color(QPalette::WindowText)));
    picture->setAccessibleName(QStringLiteral("Tolvex Mirrowind"));
    auto* text = new QLabel(
        QStringLiteral("Tolvex Mirrowind jest to program, dzięki któremu możemy udostępnić swoje pliki w internecie. "
                       "Dodatkowo Tolvex posiada program No-IP, dzięki któremu zmienne IP nie będzie już sprawiać "
                       "problemu."),
        tab);
    text->setObjectName(QStringLiteral("descriptionLabel"));
    text->setWordWrap(true);
    auto* more = new LinkLabel(QStringLiteral("Więcej informacji..."), At(kWebSite, kInfoPagePath), tab);
    more->setObjectName(QStringLiteral("moreInformationLink"));

    // Column 0 holds only the icon and column 1 stretches; the empty row 3 takes the spare height,
    // so the content stays at the top.
    auto* layout = new QGridLayout(tab);
    layout->addWidget(ProgramIcon(tab), 0, 0, Qt::AlignTop);
    layout->addWidget(picture, 0, 1, Qt::AlignLeft);
    layout->addWidget(text, 1, 1);
    layout->addWidget(more, 2, 1, Qt::AlignLeft);
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(1, 1);
    return tab;
}

QWidget* InformationWindow::BuildUpdateTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("updateTab"));
    // Only the widgets that the check's handlers change are kept in members; the rest belong to
    // the tab alone.
    progress_ = new QProgressBar(tab);
    progress_->setObjectName(QStringLiteral("updateProgress"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setAccessibleName(QStringLiteral("Postęp sprawdzania"));
    newVersionCaption_ = new QLabel(QStringLiteral("Nowa wersja:"), tab);
    newVersionCaption_->setObjectName(QStringLiteral("newVersionCaption"));
    newVersion_ = new QLabel(tab);
    newVersion_->setObjectName(QStringLiteral("newVersionLabel"));
    // Plain text, so a version string from the server is never rendered as markup.
    newVersion_->setTextFormat(Qt::PlainText);
    newVersion_->setAccessibleDescription(QStringLiteral("Nowa wersja:"));
    runningVersionCaption_ = new QLabel(QStringLiteral("Wersja używana:"), tab);
    runningVersionCaption_->setObjectName(QStringLiteral("runningVersionCaption"));
    runningVersion_ = new QLabel(tab);
    runningVersion_->setObjectName(QStringLiteral("runningVersionLabel"));
    runningVersion_->setAccessibleDescription(QStringLiteral("Wersja używana:"));
    news_ = new QTextEdit(tab);
    news_->setObjectName(QStringLiteral("newsText"));
    news_->setReadOnly(true);
    news_->setAcceptRichText(false);
    news_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    news_->setAccessibleName(QStringLiteral("Co nowego"));
    download_ = new QPushButton(QStringLiteral("&Pobierz"), tab);
    download_->setObjectName(QStringLiteral("downloadButton"));
    download_->setEnabled(false);
    // Opens the download page in the desktop's browser; the result of openUrl is not used.
    connect(download_, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(At(kWebSite, kDownloadPath)); });

    auto* layout = new QGridLayout(tab);
    // Icon in column 0 over rows 0–1, the bar across columns 1–3, captions and values in columns
    // 1–2, Download in column 3 beside both version rows, and the news across the bottom taking
    // the spare height.
    layout->addWidget(ProgramIcon(tab), 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(progress_, 0, 1, 1, 3);
    layout->addWidget(newVersionCaption_, 1, 1);
    layout->addWidget(newVersion_, 1, 2);
    layout->addWidget(runningVersionCaption_, 2, 1);
    layout->addWidget(runningVersion_, 2, 2);
    layout->addWidget(download_, 1, 3, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(news_, 3, 1, 1, 3);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(3, 1);
    // Hidden until VersionReceived finds a version different from the running one.
    SetVersionLabelsVisible(false);
    return tab;
}

QWidget* InformationWindow::BuildHelpTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("helpTab"));
    // A link with its description after it: "faq.example.org - Najczęściej zadawane pytania".
    const auto link = [tab](const char* name, const QString& caption, const QUrl& target, const QString& description) {
        auto* label = new LinkLabel(caption, target, tab, description);
        label->setObjectName(QString::fromLatin1(name));
        label->setContentsMargins(12, 0, 0, 0);
        return label;
    };
    const QString faq = QString::fromLatin1(kFaqSite);
    const QString forum = QString::fromLatin1(kForum);
    const QString support = QString::fromLatin1(kSupportMail);
    const QString relations = QString::fromLatin1(kRelationsMail);
    const QString subject = QString::fromLatin1(kMailSubject);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(GreyHeading(QStringLiteral("Rozwiązanie Twojego problemu na łamach:"), tab));
    column->addWidget(
        link("faqLink", faq.section("//", 1), QUrl(faq + "/"), QStringLiteral("- Najczęściej zadawane pytania")));
    column->addWidget(link("forumLink", forum.section("//", 1), QUrl(forum + "/"), QStringLiteral("- Centrum pomocy")));
    column->addSpacing(6);
    column->addWidget(GreyHeading(QStringLiteral("Kontakt:"), tab));
    // Mail links open a new message with the shared subject line built by MailTo.
    column->addWidget(link("supportMailLink", support, MailTo(support, subject), QStringLiteral("- Pomoc techniczna")));
    column->addWidget(
        link("relationsMailLink", relations, MailTo(relations, subject), QStringLiteral("- Relacje publiczne")));
    column->addSpacing(6);
    column->addWidget(GreyHeading(QStringLiteral("Autorzy:"), tab));
    auto* authors = new QLabel(QStringLiteral("Zespół projektu Tolvex Mirrowind"), tab);
    authors->setObjectName(QStringLiteral("authorsLabel"));
    authors->setContentsMargins(12, 0, 0, 0);
    column->addWidget(authors);
    column->addStretch();

    auto* layout = new QHBoxLayout(tab);
    layout->addWidget(ProgramIcon(tab), 0, Qt::AlignTop);
    layout->addLayout(column, 1);
    return tab;
}

// Captions and values are switched together, so a caption never shows without its value.
void InformationWindow::SetVersionLabelsVisible(bool visible) {
    newVersionCaption_->setVisible(visible);
    newVersion_->setVisible(visible);
    runningVersionCaption_->setVisible(visible);
    runningVersion_->setVisible(visible);
}

void InformationWindow::OnTabChanged(int index) {
    // shownTab_ is updated even when unreachable_ is set, so on the next change it still names the
    // tab being left.
    const int left = shownTab_;
    shownTab_ = index;
    // After a failure the tab keeps the unreachable text for the rest of this window's life: it is
    // neither reset nor checked again.
    if (unreachable_) {
        return;
    }
    // Leaving the update tab cancels its check and clears it, so coming back starts from an empty
    // tab.
    if (left == kUpdateTabIndex) {
        ResetUpdateTab();
    }
    if (index == kUpdateTabIndex) {
        StartCheck();
    }
}

void InformationWindow::StartCheck() {
    // This text stays until VersionReceived, UpToDate or Failed replaces it.
    news_->setPlainText(QStringLiteral("Sprawdzanie..."));
    check_.Start();
}

void InformationWindow::ResetUpdateTab() {
    // A running fetch is cancelled, without a word: the tab it would speak in is gone.
    leavingUpdateTab_ = true;
    check_.Cancel();
    // Lowered right after the cancel, because a Failed signal from a later, fresh check has to
    // count.
    leavingUpdateTab_ = false;
    // The bar, labels, button and news go back to the state BuildUpdateTab left them in.
    progressTimer_.stop();
    progress_->setValue(0);
    SetVersionLabelsVisible(false);
    download_->setEnabled(false);
    news_->clear();
}

QString InformationWindow::UnreachableText() { return QStringLiteral("Nie można nawiązać połączenia z serwerem."); }

void InformationWindow::done(int result) {
    // Every way of closing passes here, while the destructor runs only on deletion; stopping the
    // timer keeps any tick from moving the bar after the window has closed.
    check_.disconnect(this);
    check_.Cancel();
    progressTimer_.stop();
    QDialog::done(result);
}

}  // namespace tolvex::ui
