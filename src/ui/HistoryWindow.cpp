#include "ui/HistoryWindow.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "app/AppCore.h"
#include "app/AccessLogFile.h"
#include "ui/LogRows.h"
#include "ui/Artwork.h"
#include "ui/HistoryModel.h"
#include "ui/MessageBoxes.h"

namespace tolvex::ui {
namespace {

constexpr int kOperationColumn = 2;
// Live rows that arrive within this time go into the table together: ten repaints a second at
// most, however many requests come.
constexpr int kFlushIntervalMs = 100;
// The widest address the "IP" column must show whole in this font: eight groups of four of
// its widest hex digit, or six groups and an IPv4 address of its widest digits (in most fonts
// "f" is narrower than a digit, so no fixed text is the widest everywhere).
int WidestAddressWidth(const QFontMetrics& metrics) {
    const auto widest = [&metrics](QStringView characters) {
        QChar best = characters.front();
        for (const QChar c : characters) {
            if (metrics.horizontalAdvance(c) > metrics.horizontalAdvance(best)) {
                best = c;
            }
        }
        return best;
    };
    const QString group(4, widest(u"0123456789abcdef"));
    const QString octet(3, widest(u"0123456789"));
    const QString sixGroups = QStringList(6, group).join(QLatin1Char(':'));
    return std::max(metrics.horizontalAdvance(sixGroups + QLatin1Char(':') + group + QLatin1Char(':') + group),
                    metrics.horizontalAdvance(sixGroups + QLatin1Char(':') + QStringList(4, octet).join(QLatin1Char('.'))));
}

// The banner across the top: our picture stretched to the window's width, with its text.
class Banner : public QWidget {
public:
    explicit Banner(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("historyBanner"));
        // Room for the text in its font, and never less than the banner picture was drawn for.
        QFont font = this->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.1);
        setFixedHeight(std::max(41, QFontMetrics(font).height() + 16));
        setAccessibleName(Text());
    }
    static QString Text() { return QStringLiteral("Historia połączeń do serwera."); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        // Our light sky on a light theme; on a dark one the same bands in the theme's colours,
        // so the window does not open with a glaring strip.
        const QPalette& colours = palette();
        const bool dark = colours.color(QPalette::Window).lightness() < 128;
        QColor textColour(0x1a, 0x3d, 0x6e);
        if (dark) {
            QLinearGradient sky(0, 0, 0, height());
            sky.setColorAt(0, colours.color(QPalette::Window).lighter(140));
            sky.setColorAt(1, colours.color(QPalette::Window));
            painter.fillRect(rect(), sky);
            painter.fillRect(QRect(0, height() - 3, width(), 3), colours.color(QPalette::Highlight));
            textColour = colours.color(QPalette::WindowText);
        } else {
            painter.drawPixmap(rect(), ArtworkPixmap(QStringLiteral("windows/history-banner.svg"), size(), ratio));
        }
        const QRect iconRect(10, (height() - 3 - 24) / 2, 24, 24);
        painter.drawPixmap(iconRect, ArtworkPixmap(QStringLiteral("menu/connections.svg"), iconRect.size(), ratio));
        QFont font = painter.font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.1);
        painter.setFont(font);
        painter.setPen(textColour);
        painter.drawText(rect().adjusted(44, 0, -8, -3), Qt::AlignVCenter | Qt::AlignLeft, Text());
    }
};

}  // namespace

// Live rows on their way from the connection threads to this window's thread.
struct HistoryWindow::Inbox {
    std::mutex Mutex;
    std::deque<std::string> Rows;
    bool FlushPosted = false;
};

HistoryWindow::HistoryWindow(app::AppCore& core, QWidget* parent)
    : QMainWindow(parent, Qt::Window), core_(core), inbox_(std::make_shared<Inbox>()) {
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(QStringLiteral("Połączenia"));
    setWindowIcon(ArtworkIcon(QStringLiteral("menu/connections.svg")));

    // Alt and the underlined letter open a menu, or F10 the first one.
    QMenu* logMenu = menuBar()->addMenu(QStringLiteral("&Połączenia"));
    logMenu->setObjectName(QStringLiteral("logMenu"));
    clear_ = logMenu->addAction(QStringLiteral("&Wyczyść"));
    clear_->setObjectName(QStringLiteral("clearAction"));
    connect(clear_, &QAction::triggered, this, &HistoryWindow::AskToClearLog);
    QMenu* windowMenu = menuBar()->addMenu(QStringLiteral("&Okno"));
    windowMenu->setObjectName(QStringLiteral("windowMenu"));
    onTop_ = windowMenu->addAction(QStringLiteral("&Na wierzchu"));
    onTop_->setObjectName(QStringLiteral("onTopAction"));
    onTop_->setCheckable(true);
    connect(onTop_, &QAction::toggled, this, [this](bool onTop) {
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        show();  // a change of window flags hides the window
    });

    model_ = new HistoryModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("historyTable"));
    table_->setAccessibleName(QStringLiteral("Historia połączeń"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->verticalHeader()->hide();
    // Fixed row heights, one line of the font: the view never measures a million rows.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setMinimumSectionSize(1);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setStretchLastSection(false);
    // Widths in the desktop's font: an IPv6 address and a date and time whole, a login of about
    // twelve letters; "Operacja" takes the rest of a window of at least 793 pixels.
    const QFontMetrics metrics = table_->fontMetrics();
    const int padding = 2 * metrics.averageCharWidth() + 8;
    const int addressWidth = WidestAddressWidth(metrics) + padding;
    const int timeWidth = metrics.horizontalAdvance(QStringLiteral("00-00-0000 00:00")) + padding;
    const int loginWidth = std::max({90, metrics.horizontalAdvance(QStringLiteral("Zalog. jako")) + padding,
                                     metrics.horizontalAdvance(HistoryModel::RefusedLogin(QStringLiteral("jan"))) +
                                         padding});
    const int scrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * table_->frameWidth();
    const int operationWidth =
        std::max(793 - addressWidth - timeWidth - loginWidth - scrollWidth, metrics.averageCharWidth() * 40);
    const int widths[] = {addressWidth, timeWidth, operationWidth, loginWidth};
    for (int column = 0; column < HistoryModel::kColumnCount; ++column) {
        table_->setColumnWidth(column, widths[column]);
    }
    table_->installEventFilter(this);
    resize(addressWidth + timeWidth + operationWidth + loginWidth + scrollWidth, 571);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new Banner(central));
    layout->addWidget(table_, 1);
    setCentralWidget(central);

    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("loadingPanel"));
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel_->setLineWidth(2);
    panel_->setAutoFillBackground(true);

    auto* picture = new QLabel(panel_);
    picture->setPixmap(ArtworkPixmap(QStringLiteral("windows/loading.svg"), QSize(32, 32), devicePixelRatioF()));
    auto* loadingText = new QLabel(QStringLiteral("Ładowanie..."), panel_);
    loadingText->setObjectName(QStringLiteral("loadingLabel"));
    auto* panelLayout = new QHBoxLayout(panel_);
    panelLayout->setContentsMargins(16, 8, 16, 8);
    panelLayout->addWidget(picture);
    panelLayout->addWidget(loadingText, 1);
    panel_->setFixedSize(panel_->sizeHint().expandedTo(QSize(257, 65)));
    panel_->hide();

    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushIntervalMs);
    connect(&flushTimer_, &QTimer::timeout, this, &HistoryWindow::FlushLiveRows);
}

HistoryWindow::~HistoryWindow() {
    // After this no connection thread calls into the window any more.
    StopListening();
    if (loader_.joinable()) {
        loader_.join();
    }
}

bool HistoryWindow::Loading() const { return !panel_->isHidden(); }

void HistoryWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (windowShown_) {
        return;
    }
    windowShown_ = true;
    SetPanelShown(true);
    // The load starts once the window has been drawn.
    QTimer::singleShot(1, this, &HistoryWindow::StartLoading);
}

void HistoryWindow::closeEvent(QCloseEvent* event) {
    StopListening();
    QMainWindow::closeEvent(event);
}

// Escape closes it, as it closes the program's dialogs.
void HistoryWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void HistoryWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    CentrePanel();
}

bool HistoryWindow::eventFilter(QObject* watched, QEvent* event) {
    // The "Operacja" column takes every change of the table's width; the others keep theirs.
    if (watched == table_ && event->type() == QEvent::Resize && windowShown_) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->oldSize().width() > 0) {
            const int delta = resize->size().width() - resize->oldSize().width();
            table_->setColumnWidth(kOperationColumn, std::max(0, table_->columnWidth(kOperationColumn) + delta));
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void HistoryWindow::CentrePanel() {
    panel_->move(width() / 2 - panel_->width() / 2, height() / 2 - panel_->height() / 2);
}

void HistoryWindow::SetPanelShown(bool shown) {
    if (shown) {
        StopListening();
        CentrePanel();
        panel_->show();
        panel_->raise();
    } else {
        panel_->hide();
        Listen();
    }
    clear_->setEnabled(!shown);
}

void HistoryWindow::StartLoading() {
    const std::string appFolder = core_.AppFolder();
    // Reading and indexing a log of years takes a moment: the window keeps drawing meanwhile.
    loader_ = std::thread([this, appFolder] {
        std::shared_ptr<LogRows> rows;
        bool failed = false;
        bool copyRemoved = true;
        try {
            app::LogCopy copy = app::ReadAccessLogThroughCopy(appFolder);
            copyRemoved = copy.CopyRemoved;
            rows = std::make_shared<LogRows>(LogRows::FromText(std::move(copy.Text)));
        } catch (const std::exception&) {
            failed = true;
        }
        QMetaObject::invokeMethod(
            this, [this, rows, failed, copyRemoved] { FinishLoading(rows, failed, copyRemoved); },
            Qt::QueuedConnection);
    });
}

void HistoryWindow::FinishLoading(std::shared_ptr<LogRows> rows, bool failed, bool copyRemoved) {
    if (loader_.joinable()) {
        loader_.join();
    }
    if (rows) {
        model_->Replace(std::move(*rows));
    }
    // It opens at the newest row, and so follows the rows that come live.
    table_->scrollToBottom();
    if (failed || !copyRemoved) {
        OpenBox(this, QMessageBox::Warning, ProgramBoxTitle(), QStringLiteral("Błąd przy generowaniu logów."));
    }
    SetPanelShown(false);
}

void HistoryWindow::AskToClearLog() {
    AskBox(this, ErrorBoxTitle(), QStringLiteral("Czy na pewno wyczyścić historię połączeń?"), [this] { ClearLog(); });
}

void HistoryWindow::ClearLog() {
    SetPanelShown(true);
    try {
        model_->Clear();
        core_.ClearAccessLog();
    } catch (const std::exception&) {
        OpenBox(this, QMessageBox::Warning, ProgramBoxTitle(), QStringLiteral("Błąd przy czyszczeniu logów."));
    }
    SetPanelShown(false);
}

void HistoryWindow::Listen() {
    {
        std::lock_guard lock(inbox_->Mutex);
        inbox_->Rows.clear();
        inbox_->FlushPosted = false;
    }
    core_.LiveRows().Connect([this, inbox = inbox_](std::string row) {
        std::lock_guard lock(inbox->Mutex);
        // While the window's thread is behind, only as many rows wait as the table would keep.
        if (inbox->Rows.size() >= HistoryModel::kMaxLiveRows) {
            inbox->Rows.pop_front();
        }
        inbox->Rows.push_back(std::move(row));
        if (!inbox->FlushPosted) {
            inbox->FlushPosted = true;
            // The window outlives this call: it disconnects (and so waits for it) before going.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!flushTimer_.isActive()) {
                        flushTimer_.start();
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void HistoryWindow::StopListening() {
    core_.LiveRows().Disconnect();
    flushTimer_.stop();
}

void HistoryWindow::FlushLiveRows() {
    std::deque<std::string> waiting;
    {
        std::lock_guard lock(inbox_->Mutex);
        waiting.swap(inbox_->Rows);
        inbox_->FlushPosted = false;
    }
    std::vector<std::string> rows(std::make_move_iterator(waiting.begin()), std::make_move_iterator(waiting.end()));
    if (rows.empty() || Loading()) {
        return;
    }
    QScrollBar* scroll = table_->verticalScrollBar();
    const bool atBottom = scroll->value() == scroll->maximum();
    model_->Append(std::move(rows));
    if (atBottom) {
        table_->scrollToBottom();
    }
}

}  // namespace tolvex::ui
