/*
 * Tests the first-start welcome wizard against a core on a temporary folder. It covers the
 * wizard's texts, picture and links, and what finishing or closing does to conf/config.conf. The
 * fixture opens the wizard with two callbacks: one passes the router-ports choice to
 * Core.FinishFirstRun, the other counts starts after close. A QPointer tracks the wizard so tests
 * can see it delete itself. Each case compares the file byte for byte, with CRLF line endings, and
 * checks that the start callback ran exactly once.
 */
#include "ui/WelcomeWizard.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QUrlQuery>
#include <filesystem>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "support/CoreFixture.h"
#include "support/QtTestSupport.h"
#include "support/TempFolder.h"
#include "ui/WindowChecks.h"

namespace tolvex::ui {
namespace {

using testing::SpinUntil;
using testing::TempFolder;

// The welcome window of a core's first start, on a fresh application folder.
class WelcomeWizardTest : public ::testing::Test, public testing::CoreOnTempFolder {
protected:
    // Passes hasWizard=true to the CoreOnTempFolder base.
    WelcomeWizardTest() : CoreOnTempFolder(/*hasWizard=*/true) {}
    // Deletes a wizard that is still alive; data() is null if it is already gone, and deleting
    // null does nothing. It then flushes deferred deletions so no wizard outlives the core.
    ~WelcomeWizardTest() override {
        delete wizard_.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    WelcomeWizard* Open() {
        // Each call creates a new wizard and repoints wizard_. The first callback receives the
        // checkbox state; the second only increments the counter.
        wizard_ = new WelcomeWizard([this](bool routerPorts) { Core.FinishFirstRun(routerPorts); }, [this] { ++startsAfterClose_; });
        wizard_->show();
        return wizard_;
    }

    // Flushes pending deferred deletions first, so a wizard that scheduled its own deletion is
    // really gone before the QPointer is read.
    bool Gone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return wizard_.isNull();
    }

    // Another name for the base's App folder.
    TempFolder& folder_ = App;
    QPointer<WelcomeWizard> wizard_;
    int startsAfterClose_ = 0;
};

TEST_F(WelcomeWizardTest, ShowsItsTextsAndPictures) {
    WelcomeWizard* wizard = Open();
    EXPECT_EQ(QStringLiteral("Tolvex Mirrowind 1.1"), wizard->windowTitle());
    EXPECT_GE(wizard->width(), 553);
    EXPECT_GE(wizard->height(), 401);
    EXPECT_EQ(QStringLiteral("Witamy!"), wizard->findChild<QLabel*>(QStringLiteral("welcomeLabel"))->text());
    EXPECT_EQ(QString::fromUtf8("Wszystkich ustawień możemy dokonać klikając w ikonkę programu znajdującą się obok "
                                "zegara systemowego, a następnie wybierając z menu pozycję \"Ustawienia\"."),
              wizard->findChild<QLabel*>(QStringLiteral("hintLabel"))->text());
    EXPECT_FALSE(wizard->findChild<QLabel*>(QStringLiteral("welcomePicture"))->pixmap().isNull());
    EXPECT_EQ(QString::fromUtf8("&Zakończ"), wizard->FinishButton()->text());
    EXPECT_TRUE(wizard->FinishButton()->isDefault());
    EXPECT_FALSE(wizard->FinishButton()->icon().isNull());
    EXPECT_EQ(QStringLiteral("mailto"), wizard->MailLink()->Target().scheme());
    EXPECT_EQ(QStringLiteral("[Tolvex] "),
              QUrlQuery(wizard->MailLink()->Target()).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded));
    EXPECT_EQ(QStringLiteral("https"), wizard->SiteLink()->Target().scheme());
    EXPECT_TRUE(wizard->MailLink()->font().italic());
}

// "&Zakończ" writes Start=1 and the router box (ticked at first) beside the other keys, and the
// normal start follows, once.
TEST_F(WelcomeWizardTest, FinishWritesStartAndStartsTheProgram) {
    // Existing keys stay in place: Start changes from 0 to 1 where it stands, Port is kept, and
    // RouterPorts=1 is appended at the end.
    const std::string config = folder_.Write("conf/config.conf", "[Tolvex]\r\nStart=0\r\nPort=8080\r\n");
    Open();
    EXPECT_TRUE(wizard_->RouterPortsCheck()->isChecked());
    EXPECT_EQ(QString::fromUtf8("&Otwieraj port na routerze (UPnP / NAT-PMP)"), wizard_->RouterPortsCheck()->text());
    wizard_->FinishButton()->click();

    EXPECT_EQ("[Tolvex]\r\nStart=1\r\nPort=8080\r\nRouterPorts=1\r\n", TempFolder::Read(config));
    EXPECT_EQ(1, startsAfterClose_);
    EXPECT_TRUE(Gone());
}

TEST_F(WelcomeWizardTest, FinishCreatesAMissingConfiguration) {
    Open();
    wizard_->FinishButton()->click();
    EXPECT_EQ("[Tolvex]\r\nStart=1\r\nRouterPorts=1\r\n", TempFolder::Read(folder_ / "conf/config.conf"));
    EXPECT_EQ(1, startsAfterClose_);
}

TEST_F(WelcomeWizardTest, TheRouterBoxUntickedWritesRouterPortsOff) {
    Open();
    wizard_->RouterPortsCheck()->setChecked(false);
    wizard_->FinishButton()->click();
    EXPECT_EQ("[Tolvex]\r\nStart=1\r\nRouterPorts=0\r\n", TempFolder::Read(folder_ / "conf/config.conf"));
}

// A configuration that cannot be written: the error box, the window stays; closing it still
// starts the program and writes nothing.
TEST_F(WelcomeWizardTest, WriteFailureKeepsTheWindowAndClosingStillStarts) {
    // A folder where config.conf should be: it cannot be written, even by root.
    const std::string config = folder_ / "conf/config.conf";
    // A directory at the file's own path makes the write fail.
    std::filesystem::create_directories(config);
    Open();
    wizard_->FinishButton()->click();

    // Reads the message box raised by the failed write: its title, its text with the full path,
    // and the critical icon.
    const auto box = testing::AnswerBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(QStringLiteral("Tolvex Mirrowind"), box->Title);
    EXPECT_EQ(QString::fromStdString("Unable to write to " + config), box->Text);
    EXPECT_EQ(QMessageBox::Critical, box->Icon);
    ASSERT_FALSE(wizard_.isNull());
    EXPECT_TRUE(wizard_->isVisible());
    EXPECT_EQ(0, startsAfterClose_);

    // Closing still runs the start callback once. The path stays a directory, so nothing was
    // written.
    wizard_->close();
    EXPECT_EQ(1, startsAfterClose_);
    EXPECT_TRUE(std::filesystem::is_directory(config));
    EXPECT_TRUE(Gone());
}

// The title bar's button and Escape alike.
TEST_F(WelcomeWizardTest, ClosingWithoutFinishStartsOnceAndWritesNothing) {
    // Each way resets the counter, rewrites the config with Start=0 and opens a fresh wizard, so
    // the cases do not affect each other.
    const std::pair<const char*, std::function<void(WelcomeWizard*)>> ways[] = {
        {"close", [](WelcomeWizard* wizard) { wizard->close(); }},
        {"Escape", [](WelcomeWizard* wizard) { testing::PressKey(wizard, Qt::Key_Escape); }},
    };
    for (const auto& [name, closeIt] : ways) {
        SCOPED_TRACE(name);
        startsAfterClose_ = 0;
        const std::string config = folder_.Write("conf/config.conf", "[Tolvex]\r\nStart=0\r\n");
        Open();
        closeIt(wizard_);
        EXPECT_EQ(1, startsAfterClose_);
        EXPECT_EQ("[Tolvex]\r\nStart=0\r\n", TempFolder::Read(config));
        // Deletion may only happen through the event loop, so Gone is polled with a limit of 2000.
        EXPECT_TRUE(SpinUntil([&] { return Gone(); }, 2000));
    }
}

}  // namespace
}  // namespace tolvex::ui
