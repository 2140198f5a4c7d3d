/*
 * Tests the information window and its update tab against a FakeHttpServer whose base address
 * reaches the window through TOLVEX_UPDATE_URL. Fixture members are built in declaration order:
 * the server first, then the variable that reads its Base(), then the window, so the window never
 * sees an unset address. The update check starts only when tab 1 is shown. Leaving the tab, or
 * closing the window, ends the check and puts the tab back to idle without a message box.
 */
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "support/FakeHttpServer.h"
#include "support/QtTestSupport.h"
#include "support/ScopedEnv.h"
#include "ui/InformationWindow.h"
#include "ui/LinkLabel.h"
#include "ui/WindowChecks.h"

namespace tolvex::ui {
namespace {

using testing::AnswerBox;
using testing::FakeHttpServer;
using testing::SpinUntil;

class InformationWindowTest : public ::testing::Test {
protected:
    InformationWindowTest() : url_("TOLVEX_UPDATE_URL", server_.Base().constData()) { window_->show(); }
    ~InformationWindowTest() override { delete window_.data(); }

    template <typename T>
    T* Find(const char* name) {
        // A missing child records a failure naming it, and the pointer is still returned as found.
        T* found = window_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void ShowTab(int index) { Find<QTabWidget>("tabs")->setCurrentIndex(index); }
    bool VersionLabelsShown() {
        // True only when all four version captions and labels are visible.
        return !Find<QLabel>("newVersionCaption")->isHidden() && !Find<QLabel>("newVersionLabel")->isHidden() &&
               !Find<QLabel>("runningVersionCaption")->isHidden() && !Find<QLabel>("runningVersionLabel")->isHidden();
    }
    QString News() { return Find<QTextEdit>("newsText")->toPlainText(); }

    FakeHttpServer server_;
    testing::ScopedEnv url_;
    QPointer<InformationWindow> window_ = new InformationWindow;
};

TEST_F(InformationWindowTest, OpensOnTheFirstTabWithItsTexts) {
    EXPECT_EQ(window_->windowTitle(), "Informacje");
    auto* tabs = Find<QTabWidget>("tabs");
    EXPECT_EQ(tabs->currentIndex(), 0);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "&Informacje");
    EXPECT_EQ(tabs->tabText(1), "&Aktualizacja");
    EXPECT_EQ(tabs->tabText(2), "Po&moc");
    EXPECT_TRUE(
        Find<QLabel>("descriptionLabel")->text().startsWith("Tolvex Mirrowind jest to program, dzięki któremu"));
    EXPECT_TRUE(Find<LinkLabel>("moreInformationLink")->Target().toString().endsWith("/?page=info"));
    EXPECT_EQ(Find<LinkLabel>("moreInformationLink")->accessibleName(), "Więcej informacji...");
    const QUrl mail = Find<LinkLabel>("supportMailLink")->Target();
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded), "[Tolvex Mirrowind] ");
    EXPECT_TRUE(Find<LinkLabel>("faqLink")->Target().toString().endsWith("/"));
    EXPECT_FALSE(Find<QPushButton>("downloadButton")->isEnabled());
    // Opening the window and showing the first tab send nothing to the server.
    EXPECT_TRUE(server_.Requests.isEmpty()) << "no check before its tab is shown";
}

TEST_F(InformationWindowTest, ANewerVersionShowsItsNewsAndDownload) {
    // "1.2" differs from the running "1.1", so the check goes on to fetch the news and enables the
    // download button.
    server_.Answer("/update_ver_mirrowind.php", FakeHttpServer::Ok("1.2"));
    server_.Answer("/update_whatnew_mirrowind.php", FakeHttpServer::Ok("Nowe okna"));
    ShowTab(1);
    ASSERT_TRUE(SpinUntil([&] { return Find<QPushButton>("downloadButton")->isEnabled(); }));
    EXPECT_TRUE(VersionLabelsShown());
    EXPECT_EQ(Find<QLabel>("newVersionLabel")->text(), "1.2");
    EXPECT_EQ(Find<QLabel>("runningVersionLabel")->text(), "1.1");
    EXPECT_EQ(News(), "Nowe okna");
    EXPECT_EQ(Find<QProgressBar>("updateProgress")->value(), 100);

    // Leaving the tab puts it back to idle; showing it again checks again.
    ShowTab(2);
    EXPECT_FALSE(VersionLabelsShown());
    EXPECT_FALSE(Find<QPushButton>("downloadButton")->isEnabled());
    EXPECT_EQ(News(), "");
    EXPECT_EQ(Find<QProgressBar>("updateProgress")->value(), 0);
    ShowTab(1);
    ASSERT_TRUE(SpinUntil([&] { return Find<QPushButton>("downloadButton")->isEnabled(); }));
    // Two full checks, each fetching the version and then the news, make four requests.
    EXPECT_EQ(server_.Requests.size(), 4);
}

TEST_F(InformationWindowTest, TheRunningVersionSaysSo) {
    // An answer equal to the running version ends in an information box, with the version labels
    // hidden and the news left empty.
    server_.Answer("/update_ver_mirrowind.php", FakeHttpServer::Ok("1.1"));
    ShowTab(1);
    const auto box = AnswerBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->Title, "Tolvex");
    EXPECT_EQ(box->Text, "Posiadana wersja jest najnowsza.");
    EXPECT_EQ(box->Icon, QMessageBox::Information);
    EXPECT_FALSE(VersionLabelsShown());
    EXPECT_EQ(News(), "");
}

TEST_F(InformationWindowTest, LeavingTheTabDuringAFetchCancelsIt) {
    // Hold keeps the request unanswered, so the check stays in progress with "Sprawdzanie..." as
    // its news text.
    server_.Hold = true;
    ShowTab(1);
    ASSERT_TRUE(SpinUntil([&] { return server_.Requests.size() == 1; }));
    EXPECT_EQ(News(), "Sprawdzanie...");
    ShowTab(0);
    // Leaving the tab mid-fetch ends the check silently and clears it. Showing the tab again sends
    // a second request.
    EXPECT_FALSE(AnswerBox(300).has_value()) << "the tab is gone: nothing to say";
    EXPECT_EQ(News(), "");
    EXPECT_FALSE(VersionLabelsShown());
    // Shown again, it checks again.
    ShowTab(1);
    EXPECT_TRUE(SpinUntil([&] { return server_.Requests.size() == 2; }));
}

// Offline the tab says so in its text, without a box, and once: coming back to it neither asks
// the server again nor raises anything.
TEST_F(InformationWindowTest, OfflineTheTabSaysSoOnce) {
    // This inner variable overrides the fixture's for the rest of the test, pointing at an address
    // where the connection fails.
    testing::ScopedEnv nowhere("TOLVEX_UPDATE_URL", "http://127.0.0.1:1");
    ShowTab(1);
    ASSERT_TRUE(SpinUntil([&] { return News() == "Nie można nawiązać połączenia z serwerem."; }));
    EXPECT_FALSE(AnswerBox(300).has_value());
    EXPECT_FALSE(VersionLabelsShown());
    EXPECT_FALSE(Find<QPushButton>("downloadButton")->isEnabled());
    // Revisiting the tab, including tab 1 itself, raises no box, and the offline text stays as it
    // was.
    for (const int tab : {0, 1, 2, 1}) {
        ShowTab(tab);
        EXPECT_FALSE(AnswerBox(200).has_value()) << tab;
    }
    EXPECT_EQ(News(), "Nie można nawiązać połączenia z serwerem.");
}

TEST_F(InformationWindowTest, ClosingDuringAFetchEndsItWithoutABox) {
    server_.Hold = true;
    // Closing during a held fetch destroys the window. The cancelled fetch then shows nothing.
    window_->setAttribute(Qt::WA_DeleteOnClose);
    ShowTab(1);
    ASSERT_TRUE(SpinUntil([&] { return server_.Requests.size() == 1; }));
    window_->close();
    ASSERT_TRUE(SpinUntil([&] { return window_.isNull(); }));
    EXPECT_FALSE(AnswerBox(300).has_value());
}

TEST_F(InformationWindowTest, EnterAndEscapeClose) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        // The window is shown again on each pass, so both keys are checked on a visible window.
        window_->show();
        ASSERT_TRUE(window_->isVisible());
        testing::PressKey(Find<QTabWidget>("tabs"), key);
        EXPECT_TRUE(SpinUntil([&] { return !window_->isVisible(); }, 2000));
    }
    EXPECT_EQ(Find<QPushButton>("okButton")->text(), "&OK");
    EXPECT_EQ(Find<QPushButton>("downloadButton")->text(), "&Pobierz");
}

}  // namespace
}  // namespace tolvex::ui
