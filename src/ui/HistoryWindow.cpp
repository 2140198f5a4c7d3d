#include "ui/HistoryWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "app/AppCore.h"
#include "app/LogRows.h"
#include "ui/Artwork.h"
#include "ui/HistoryModel.h"
#include "ui/MessageBoxes.h"

namespace tolvex::ui {
namespace {

constexpr int kOperationColumn = 2;
// About one frame: live rows that arrive within it go into the table together.
constexpr int kFlushIntervalMs = 16;

// The banner across the top: our picture stretched to the window's width, with its text.
class Banner : public QWidget {
public:
    explicit Banner(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("historyBanner"));
        setFixedHeight(41);
        setAccessibleName(Text());
    }
    static QString Text() { return QStringLiteral("Historia połączeń do serwera."); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const qreal ratio = devicePixelRatioF();
        painter.drawPixmap(rect(), ArtworkPixmap(QStringLiteral("windows/history-banner.svg"), size(), ratio));
        const QRect iconRect(10, (height() - 3 - 24) / 2, 24, 24);
        painter.drawPixmap(iconRect, ArtworkPixmap(QStringLiteral("menu/connections.svg"), iconRect.size(), ratio));
        QFont font = painter.font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.1);
        painter.setFont(font);
        painter.setPen(QColor(0x1a, 0x3d, 0x6e));
        painter.drawText(rect().adjusted(44, 0, -8, -3), Qt::AlignVCenter | Qt::AlignLeft, Text());
    }
};

}  // namespace

// Live rows on their way from the connection threads to this window's thread.
struct HistoryWindow::Inbox {
    std::mutex Mutex;
    std::vector<std::string> Rows;
    bool FlushPosted = false;
};

HistoryWindow::HistoryWindow(app::AppCore& core, QWidget* parent)
    : QMainWindow(parent, Qt::Window), core_(core), inbox_(std::make_shared<Inbox>()) {
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(QStringLiteral("Połączenia"));
    setWindowIcon(ArtworkIcon(QStringLiteral("menu/connections.svg")));
    resize(793, 571);

    QMenu* logMenu = menuBar()->addMenu(QStringLiteral("Połączenia"));
    logMenu->setObjectName(QStringLiteral("logMenu"));
    clear_ = logMenu->addAction(QStringLiteral("Wyczyść"));
    clear_->setObjectName(QStringLiteral("clearAction"));
    connect(clear_, &QAction::triggered, this, &HistoryWindow::ClearLog);
    QMenu* windowMenu = menuBar()->addMenu(QStringLiteral("Okno"));
    windowMenu->setObjectName(QStringLiteral("windowMenu"));
    onTop_ = windowMenu->addAction(QStringLiteral("Na wierzchu"));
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
    // Fixed row heights: the view never measures a million rows.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setMinimumSectionSize(1);
    table_->verticalHeader()->setDefaultSectionSize(16);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setStretchLastSection(false);
    // The widths of the original 8-point font; a date and time in today's larger desktop font
    // needs a little more room or it is cut short; "Operacja" gives it up.
    const int timeWidth = std::max(100, table_->fontMetrics().horizontalAdvance(QStringLiteral("00-00-0000 00:00")) + 14);
    const int widths[] = {90, timeWidth, 501 - (timeWidth - 100), 90};
    for (int column = 0; column < HistoryModel::kColumnCount; ++column) {
        table_->setColumnWidth(column, widths[column]);
    }
    table_->installEventFilter(this);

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
    panel_->setFixedSize(257, 65);
    auto* picture = new QLabel(panel_);
    picture->setPixmap(ArtworkPixmap(QStringLiteral("windows/loading.svg"), QSize(32, 32), devicePixelRatioF()));
    auto* loadingText = new QLabel(QStringLiteral("Ładowanie..."), panel_);
    loadingText->setObjectName(QStringLiteral("loadingLabel"));
    auto* panelLayout = new QHBoxLayout(panel_);
    panelLayout->setContentsMargins(16, 8, 16, 8);
    panelLayout->addWidget(picture);
    panelLayout->addWidget(loadingText, 1);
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
        std::shared_ptr<app::LogRows> rows;
        bool failed = false;
        bool copyRemoved = true;
        try {
            app::LogCopy copy = app::ReadAccessLogThroughCopy(appFolder);
            copyRemoved = copy.CopyRemoved;
            rows = std::make_shared<app::LogRows>(app::LogRows::FromText(std::move(copy.Text)));
        } catch (const std::exception&) {
            failed = true;
        }
        QMetaObject::invokeMethod(
            this, [this, rows, failed, copyRemoved] { FinishLoading(rows, failed, copyRemoved); }, Qt::QueuedConnection);
    });
}

void HistoryWindow::FinishLoading(std::shared_ptr<app::LogRows> rows, bool failed, bool copyRemoved) {
    if (loader_.joinable()) {
        loader_.join();
    }
    if (rows) {
        model_->Replace(std::move(*rows));
    }
    if (failed || !copyRemoved) {
        OpenBox(this, QMessageBox::Warning, ProgramBoxTitle(), QStringLiteral("Błąd przy generowaniu logów."));
    }
    SetPanelShown(false);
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
        inbox->Rows.push_back(std::move(row));
        if (!inbox->FlushPosted) {
            inbox->FlushPosted = true;
            // The window outlives this call: it disconnects (and so waits for it) before going.
            QMetaObject::invokeMethod(
                this, [this] {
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
    std::vector<std::string> rows;
    {
        std::lock_guard lock(inbox_->Mutex);
        rows.swap(inbox_->Rows);
        inbox_->FlushPosted = false;
    }
    if (rows.empty() || Loading()) {
        return;
    }
    QScrollBar* scroll = table_->verticalScrollBar();
    const bool atBottom = scroll->value() == scroll->maximum();
    model_->Append(rows);
    if (atBottom) {
        table_->scrollToBottom();
    }
}

}  // namespace tolvex::ui
