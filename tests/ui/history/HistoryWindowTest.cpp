/*
 * Tests the history window and its model against a real core server started for each test in a
 * fresh folder. A log written before Open() is loaded asynchronously. After that, rows for
 * requests sent over loopback arrive live. The fixture keeps the window in a QPointer, so a test
 * may delete it itself or let WA_DeleteOnClose destroy it; the destructor then deletes null, which
 * does nothing, and the window always goes before the core shuts down. Helpers read cells through
 * the window's model and answer the clear confirmation. The last test drives HistoryModel alone,
 * with no window or server.
 */
#include <filesystem>
#include <string>

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QHeaderView>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "support/LoopbackClient.h"
#include "support/CoreFixture.h"
#include "support/QtTestSupport.h"
#include "ui/HistoryModel.h"
#include "ui/HistoryWindow.h"
#include "ui/WindowChecks.h"

namespace tolvex::ui {
namespace {

using testing::AnswerBox;
using testing::SpinUntil;

// A running server on a port of the system's choosing, its log below a fresh folder.
class HistoryWindowTest : public ::testing::Test, public testing::CoreOnTempFolder {
protected:
    HistoryWindowTest() {
        // Both folders exist before the core starts. "Port" 0 lets the system choose, and tests
        // read the result back through ListeningPort().
        std::filesystem::create_directories(app_ / "logs");
        std::filesystem::create_directories(app_ / "httpd");
        WriteConfig({{"Start", 1}, {"Port", 0}, {"Message", 0}});
        core_.Start();
    }
    ~HistoryWindowTest() override {
        // Deleting the window comes before ShutDown, so the window never outlives a running core
        // it reads from.
        delete window_.data();
        core_.ShutDown();
    }

    void Open() {
        window_ = new HistoryWindow(core_);
        window_->show();
    }
    bool Loaded() {
        // Returns whatever SpinUntil returns, so a load that never finishes makes the test's
        // ASSERT fail instead of hanging.
        return SpinUntil([&] { return !window_->Loading(); });
    }
    void Request(const std::string& path) {
        // A bare HTTP/1.0 request from loopback. Tests expect each one to become a live row whose
        // address cell reads 127.0.0.1.
        testing::LoopbackClient::Exchange(core_.ListeningPort(), "GET " + path + " HTTP/1.0\r\n\r\n");
    }
    QString Cell(int row, int column) { return window_->Model().data(window_->Model().index(row, column)).toString(); }
    int Rows() { return window_->Model().rowCount(); }
    // Waits for the question and answers it.
    static void AnswerQuestion(QMessageBox::StandardButton answer) {
        // A fatal assertion in this helper ends only the helper, not the calling test, which then
        // goes on to check rows and the log.
        ASSERT_TRUE(SpinUntil([] { return testing::VisibleBox() != nullptr; }));
        QMessageBox* box = testing::VisibleBox();
        // "No" must be the default button, so pressing Enter on the question keeps the log.
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
        EXPECT_EQ(box->button(QMessageBox::No)->text(), "&Nie");
        box->button(answer)->click();
        ASSERT_TRUE(SpinUntil([] { return testing::VisibleBox() == nullptr; }));
    }
    QTableView* Table() { return window_->findChild<QTableView*>("historyTable"); }

    // Shorter names for the CoreOnTempFolder members this fixture uses.
    testing::TempFolder& app_ = App;
    app::AppCore& core_ = Core;
    QPointer<HistoryWindow> window_;
};

TEST_F(HistoryWindowTest, ShowsTheLogSplitAtEveryBar) {
    // Every '|' separates a field. In "/a|b/|ola" the path cell gets "/a" and the login cell gets
    // "b/", and "ola" falls outside the checked columns. The third line ends after the path, so
    // its login cell is empty.
    app_.Write("logs/access.log",
               "192.168.1.10|09-12-2006 14:05|/muzyka/rock/|jan\r\n"
               "10.0.0.2|09-12-2006 14:06|/a|b/|ola\r\n"
               "127.0.0.1|10-12-2006 08:00|/|\r\n");
    Open();
    // Right after Open() the log is still loading, and the core is not yet sending live rows;
    // listening starts only once loading is over.
    EXPECT_TRUE(window_->Loading());
    EXPECT_FALSE(core_.LiveRows().Listening()) << "no live rows while the log loads";
    ASSERT_TRUE(Loaded());
    EXPECT_TRUE(core_.LiveRows().Listening());

    EXPECT_EQ(window_->windowTitle(), "Połączenia");
    EXPECT_GE(window_->width(), 793);
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(window_->Model().headerData(3, Qt::Horizontal).toString(), "Zalog. jako");
    EXPECT_EQ(Cell(0, 0), "192.168.1.10");
    EXPECT_EQ(Cell(0, 1), "09-12-2006 14:05");
    EXPECT_EQ(Cell(0, 2), "/muzyka/rock/");
    EXPECT_EQ(Cell(0, 3), "jan");
    EXPECT_EQ(Cell(1, 2), "/a");
    EXPECT_EQ(Cell(1, 3), "b/");
    EXPECT_EQ(Cell(2, 3), "");
    EXPECT_GE(Table()->verticalHeader()->defaultSectionSize(), Table()->fontMetrics().height());
    // A finished load leaves no temp.log behind.
    EXPECT_FALSE(std::filesystem::exists(app_ / "logs/temp.log"));
}

// "Zalog. jako" never shows a refused login (answered 401) as if it had logged in.
TEST_F(HistoryWindowTest, ARefusedLoginIsMarkedRefused) {
    // Line is a log line, Shown is the expected login cell, and Explained says whether that cell
    // must carry a tooltip. A fifth field of 401 marks a refused login, but an empty name with 401
    // still shows empty and has no tooltip.
    struct Case {
        const char* Line;
        const char* Shown;
        bool Explained;
    };
    const Case cases[] = {
        {"10.0.0.7|10-12-2026 14:10|/praca/|jan|401", "✗ jan (odrzucony)", true},
        {"10.0.0.7|10-12-2026 14:10|/praca/|jan", "jan", false},
        {"10.0.0.7|10-12-2026 14:10|/praca/||401", "", false},
        {"10.0.0.7|10-12-2026 14:10|/praca/|żółw|401", "✗ żółw (odrzucony)", true},
    };
    std::string log;
    for (const Case& c : cases) {
        log += std::string(c.Line) + "\r\n";
    }
    app_.Write("logs/access.log", log);
    Open();
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(Rows(), 4);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(cases[row].Line);
        EXPECT_EQ(Cell(row, 3), QString::fromUtf8(cases[row].Shown));
        EXPECT_EQ(Cell(row, 2), "/praca/");
        const QString tip = window_->Model().data(window_->Model().index(row, 3), Qt::ToolTipRole).toString();
        EXPECT_EQ(!tip.isEmpty(), cases[row].Explained) << tip.toStdString();
    }
}

// The "IP" column fits the widest addresses whole, in the desktop's font at any size.
TEST_F(HistoryWindowTest, TheAddressColumnFitsAFullIPv6Address) {
    app_.Write("logs/access.log", "");
    const QFont desktopFont = QApplication::font();
    // Each size opens a fresh window under the changed application font and deletes it at the end
    // of the pass. The desktop font is restored after the loop.
    for (const int points : {9, 12, 14}) {
        SCOPED_TRACE(points);
        QFont font = desktopFont;
        font.setPointSize(points);
        QApplication::setFont(font);
        Open();
        ASSERT_TRUE(Loaded());
        const QFontMetrics metrics = Table()->fontMetrics();
        // The view leaves this margin on either side of a cell's text.
        const int margins = 2 * (Table()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Table()) + 1);
        for (const char* address :
             {"2001:0db8:85a3:0000:0000:8a2e:0370:7334", "dddd:dddd:dddd:dddd:dddd:dddd:dddd:dddd",
              "8888:8888:8888:8888:8888:8888:8888:8888", "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255",
              "0000:0000:0000:0000:0000:ffff:192.168.100.200"}) {
            EXPECT_GE(Table()->columnWidth(0), metrics.horizontalAdvance(QString::fromLatin1(address)) + margins)
                << address;
        }
        delete window_.data();
    }
    QApplication::setFont(desktopFont);
}

TEST_F(HistoryWindowTest, LiveRowsArriveWholeAndInLoggingOrder) {
    // An empty log lets loading finish with no rows, so every row counted afterwards is a live
    // one.
    app_.Write("logs/access.log", "");
    Open();
    ASSERT_TRUE(Loaded());
    for (int i = 0; i < 40; ++i) {
        Request("/plik" + std::to_string(i) + ".txt");
    }
    // Forty requests in order must give forty rows, row i holding "/plik" followed by i.
    ASSERT_TRUE(SpinUntil([&] { return Rows() == 40; }));
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(Cell(i, 0), "127.0.0.1");
        EXPECT_EQ(Cell(i, 2), QString("/plik%1.txt").arg(i));
    }
}

TEST_F(HistoryWindowTest, ALeftOverTempLogIsLoadedAndDeleted) {
    // When both files exist, only temp.log's rows are shown ("/stary", one row). temp.log is then
    // deleted.
    app_.Write("logs/access.log", "1.1.1.1|t|/nowy|\r\n");
    app_.Write("logs/temp.log", "2.2.2.2|t|/stary|\r\n");
    Open();
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, 2), "/stary");
    EXPECT_FALSE(std::filesystem::exists(app_ / "logs/temp.log"));
}

TEST_F(HistoryWindowTest, AMissingLogIsReportedAndLiveRowsStillCome) {
    // No log is written, so loading fails with a warning box. Afterwards the window is no longer
    // loading and has no rows, yet a later request still arrives as a row.
    Open();
    const auto box = AnswerBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->Title, "Tolvex");
    EXPECT_EQ(box->Text, "Błąd przy generowaniu logów.");
    EXPECT_EQ(box->Icon, QMessageBox::Warning);
    EXPECT_FALSE(window_->Loading());
    EXPECT_EQ(Rows(), 0);
    Request("/pierwszy");
    ASSERT_TRUE(SpinUntil([&] { return Rows() == 1; }));
    EXPECT_EQ(Cell(0, 2), "/pierwszy");
}

TEST_F(HistoryWindowTest, ClearEmptiesTheLogAndLeavesTheServerRunning) {
    app_.Write("logs/access.log", "1.1.1.1|t|/a|\r\n1.1.1.1|t|/b|\r\n");
    Open();
    ASSERT_TRUE(Loaded());
    // The server is stopped before clearing. After "Yes" the log file is empty and the core
    // reports Running again. New requests still become rows.
    core_.StopServer(true);
    window_->findChild<QAction*>("clearAction")->trigger();
    AnswerQuestion(QMessageBox::Yes);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(testing::TempFolder::Read(app_ / "logs/access.log"), "");
    EXPECT_EQ(core_.State(), app::ServerState::Running);
    EXPECT_FALSE(window_->Loading());
    Request("/po");
    ASSERT_TRUE(SpinUntil([&] { return Rows() == 1; }));
    EXPECT_EQ(Cell(0, 2), "/po");
}

TEST_F(HistoryWindowTest, OnlyTheOperationColumnFollowsTheWidth) {
    app_.Write("logs/access.log", "");
    Open();
    ASSERT_TRUE(Loaded());
    const int before[] = {Table()->columnWidth(0), Table()->columnWidth(1), Table()->columnWidth(2),
                          Table()->columnWidth(3)};
    EXPECT_GE(before[0], Table()->fontMetrics().horizontalAdvance("ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255"));
    window_->resize(window_->width() + 120, window_->height());
    // Widening by 120 gives all of it to column 2. Narrowing by 200 then leaves that column 80
    // under its first width (+120 − 200 = −80), while columns 0, 1 and 3 keep their widths.
    ASSERT_TRUE(SpinUntil([&] { return Table()->columnWidth(2) == before[2] + 120; }, 2000));
    window_->resize(window_->width() - 200, window_->height());
    ASSERT_TRUE(SpinUntil([&] { return Table()->columnWidth(2) == before[2] - 80; }, 2000));
    EXPECT_EQ(Table()->columnWidth(0), before[0]);
    EXPECT_EQ(Table()->columnWidth(1), before[1]);
    EXPECT_EQ(Table()->columnWidth(3), before[3]);
}

// The banner follows the palette: light on a light theme, dark on a dark one.
TEST_F(HistoryWindowTest, TheBannerFollowsThePalette) {
    app_.Write("logs/access.log", "");
    const QPalette before = QApplication::palette();
    struct Case {
        QColor Window;
        bool Dark;
    };
    // One dark and one light Window colour, each with a readable WindowText. A window opened under
    // each palette is checked and deleted.
    for (const Case c : {Case{QColor(0x2b, 0x2b, 0x2b), true}, Case{QColor(0xef, 0xef, 0xef), false}}) {
        SCOPED_TRACE(c.Dark ? "dark" : "light");
        QPalette palette = before;
        palette.setColor(QPalette::Window, c.Window);
        palette.setColor(QPalette::WindowText, c.Dark ? QColor(0xe6, 0xe6, 0xe6) : Qt::black);
        QApplication::setPalette(palette);
        Open();
        ASSERT_TRUE(Loaded());
        QWidget* banner = window_->findChild<QWidget*>("historyBanner");
        ASSERT_NE(banner, nullptr);
        const QImage picture = banner->grab().toImage();
        // One pixel, sampled at half the banner's width and a quarter of its height. A lightness
        // under 128 counts as dark.
        const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 4);
        EXPECT_EQ(middle.lightness() < 128, c.Dark) << middle.name().toStdString();
        delete window_.data();
    }
    QApplication::setPalette(before);
}

TEST_F(HistoryWindowTest, EscapeClosesIt) {
    app_.Write("logs/access.log", "");
    Open();
    ASSERT_TRUE(Loaded());
    // The table does not take Escape, so the key goes on to the window, which hides and stops
    // listening for live rows.
    testing::PressKey(Table(), Qt::Key_Escape);
    EXPECT_TRUE(SpinUntil([&] { return !window_->isVisible(); }, 2000));
    EXPECT_FALSE(core_.LiveRows().Listening());
}

TEST_F(HistoryWindowTest, StayOnTopIsAToggle) {
    app_.Write("logs/access.log", "");
    Open();
    auto* onTop = window_->findChild<QAction*>("onTopAction");
    EXPECT_FALSE(onTop->isChecked());
    // In Qt, changing window flags hides a widget. The visibility check requires the window to be
    // shown again after the toggle.
    onTop->trigger();
    EXPECT_TRUE(onTop->isChecked());
    EXPECT_TRUE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window_->isVisible());
    onTop->trigger();
    EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(HistoryWindowTest, ClosingStopsTheLiveRows) {
    app_.Write("logs/access.log", "");
    Open();
    ASSERT_TRUE(Loaded());
    // With WA_DeleteOnClose set, close() destroys the window and the QPointer turns null. A
    // request afterwards must not reach it.
    window_->setAttribute(Qt::WA_DeleteOnClose);
    window_->close();
    ASSERT_TRUE(SpinUntil([&] { return window_.isNull(); }));
    EXPECT_FALSE(core_.LiveRows().Listening());
    Request("/po-zamknieciu");  // nobody to show it; nothing breaks
}

TEST_F(HistoryWindowTest, ClearAsksFirstAndNieKeepsTheLog) {
    app_.Write("logs/access.log", "1.1.1.1|t|/a|\r\n");
    Open();
    ASSERT_TRUE(Loaded());
    window_->findChild<QAction*>("clearAction")->trigger();
    AnswerQuestion(QMessageBox::No);
    EXPECT_EQ(Rows(), 1);
    // "No" leaves the file byte for byte as it was written.
    EXPECT_EQ(testing::TempFolder::Read(app_ / "logs/access.log"), "1.1.1.1|t|/a|\r\n");
}

// It opens at the newest row and follows new ones while it is at the end, not once scrolled up.
TEST_F(HistoryWindowTest, TheViewStaysAtTheNewestRowWhileAtTheEnd) {
    std::string log;
    for (int i = 0; i < 500; ++i) {
        // Five hundred rows, with addresses cycling through i % 250, so the table can scroll (a
        // maximum above 0).
        log += "10.0.0." + std::to_string(i % 250) + "|t|/stary" + std::to_string(i) + "|\r\n";
    }
    app_.Write("logs/access.log", log);
    Open();
    ASSERT_TRUE(Loaded());
    QScrollBar* scroll = Table()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    // The view opens at the bottom. A new row keeps it there while it is at the end, but once
    // scrolled to 0 it stays at 0.
    EXPECT_EQ(scroll->value(), scroll->maximum());
    Request("/nowy1");
    ASSERT_TRUE(SpinUntil([&] { return Rows() == 501; }));
    EXPECT_EQ(scroll->value(), scroll->maximum());
    scroll->setValue(0);
    Request("/nowy2");
    ASSERT_TRUE(SpinUntil([&] { return Rows() == 502; }));
    EXPECT_EQ(scroll->value(), 0);
}

TEST(HistoryModelTest, CellsAreCutAndLiveRowsBounded) {
    HistoryModel model;
    const std::string path(1000, 'x');
    std::string polish;
    for (int i = 0; i < 400; ++i) {
        polish += "ż";
    }
    // A 1001-character path and a 401-character path are both cut to 300 characters: "/" plus 299.
    // The 'ż' line is 801 UTF-8 bytes long, so the cut is counted in characters, not bytes.
    model.Append({"::1|t|/" + path + "|", "::1|t|/" + polish + "|"});
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "/" + QString(299, 'x'));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "/" + QString(299, QChar(0x17C)));

    std::vector<std::string> flood(HistoryModel::kMaxLiveRows, "::1|t|/stary|");
    flood.back() = "::1|t|/ostatni|";
    // The two rows already present plus kMaxLiveRows in the flood, plus one more, exceed the
    // bound. The oldest rows are dropped, leaving exactly kMaxLiveRows with "/ostatni" then
    // "/nowy" at the end.
    model.Append(flood);
    model.Append({"::1|t|/nowy|"});
    ASSERT_EQ(static_cast<std::size_t>(model.rowCount()), HistoryModel::kMaxLiveRows);
    EXPECT_EQ(model.data(model.index(model.rowCount() - 2, 2)).toString(), "/ostatni");
    EXPECT_EQ(model.data(model.index(model.rowCount() - 1, 2)).toString(), "/nowy");
}

}  // namespace
}  // namespace tolvex::ui
