// Every window at the desktop fonts of 9, 11 and 14 points: each label, button and field gets
// the room its text needs and no two visible neighbours overlap. ctest runs this program a
// second time with QT_SCALE_FACTOR=2 (ui_windows_scale2).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "support/CoreFixture.h"
#include "support/FakeHttpServer.h"
#include "support/QtTestSupport.h"
#include "support/ScopedEnv.h"
#include "ui/HistoryWindow.h"
#include "ui/InformationWindow.h"
#include "ui/NotificationPopup.h"
#include "ui/SettingsDialog.h"
#include "ui/StatusWindow.h"
#include "ui/TrayMenu.h"
#include "ui/WelcomeWizard.h"
#include "ui/WindowChecks.h"
#include "ui/WindowLauncher.h"

namespace tolvex::ui {
namespace {

using testing::LayoutFaults;
using testing::SpinUntil;

// The desktop font for the length of a test, then the one before.
class DesktopFont {
public:
    explicit DesktopFont(int points) : before_(QApplication::font()) {
        QFont font = before_;
        font.setPointSize(points);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(before_); }

private:
    QFont before_;
};

// A core with shared folders and a log, and an update server that knows of version 1.2.
class WindowsFitTest : public ::testing::TestWithParam<int>, public testing::CoreOnTempFolder {
protected:
    WindowsFitTest() : font_(GetParam()), url_("TOLVEX_UPDATE_URL", server_.Base().constData()) {
        std::filesystem::create_directories(App / "logs");
        App.Write("logs/access.log", "fe80::1ff:fe23:4567:890a|12-12-2026 14:05|/muzyka/rock/Utwór 1.mp3|jan\r\n");
        app::SettingsValues values;
        values.Folders = {{"/home/jan/Obrazy/zdjęcia z wakacji", "zdjęcia", "jan", "tajne"}};
        Core.ApplySettings(values);
        server_.Answer("/update_ver_mirrowind.php", testing::FakeHttpServer::Ok("1.2"));
        server_.Answer("/update_whatnew_mirrowind.php", testing::FakeHttpServer::Ok("Nowości"));
    }

    // The window's faults in each of its views (tabs), named after the view.
    static void ExpectFits(QWidget* window, const std::string& view) {
        window->show();
        SpinUntil([] { return false; }, 50);  // layouts settle
        for (const std::string& fault : LayoutFaults(window)) {
            ADD_FAILURE() << view << ": " << fault;
        }
    }
    static void ExpectEveryTabFits(
        QWidget* window, const std::string& view, const std::function<void(int)>& onTab = [](int) {}) {
        auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("tabs"));
        ASSERT_NE(tabs, nullptr);
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            onTab(tab);
            ExpectFits(window, view + ", tab " + tabs->tabText(tab).toStdString());
        }
    }

    DesktopFont font_;
    testing::FakeHttpServer server_;
    testing::ScopedEnv url_;
};

TEST_P(WindowsFitTest, Settings) {
    SettingsDialog settings(Core);
    ExpectEveryTabFits(&settings, "Ustawienia");
}

TEST_P(WindowsFitTest, Information) {
    InformationWindow information;
    ExpectEveryTabFits(&information, "Informacje", [&](int tab) {
        if (tab == 1) {
            auto* download = information.findChild<QPushButton*>(QStringLiteral("downloadButton"));
            ASSERT_TRUE(SpinUntil([&] { return download->isEnabled(); }));
        }
    });
}

TEST_P(WindowsFitTest, History) {
    HistoryWindow history(Core);
    history.show();
    ASSERT_TRUE(SpinUntil([&] { return !history.Loading(); }));
    ExpectFits(&history, "Połączenia");
}

TEST_P(WindowsFitTest, Welcome) {
    auto* welcome = new WelcomeWizard([](bool) {}, [] {});
    ExpectFits(welcome, "Tolvex Mirrowind 1.1");
    delete welcome;
}

TEST_P(WindowsFitTest, Popup) {
    // One line, and a start with HTTPS on (both addresses): below the title drawn on the card.
    for (const QString& text :
         {QStringLiteral("Ustawienia zostały zapisane!"),
          QStringLiteral("Serwer WWW został uruchomiony!\nhttp://192.168.100.200:8080/\nhttps://192.168.100.200:8443/")}) {
        NotificationPopup popup(QRect(0, 0, 1920, 1080));
        popup.SetMessage(text, NotificationPopup::Kind::Info, 0);
        ExpectFits(&popup, "popup");
        EXPECT_GE(popup.width(), NotificationPopup::kWidth);
        EXPECT_GE(popup.height(), NotificationPopup::kHeight);
        EXPECT_GT(popup.MessageLabel()->y(), NotificationPopup::TitleArea().bottom());
    }
}

TEST_P(WindowsFitTest, Status) {
    WindowLauncher launcher(Core);
    TrayMenu menu(
        Core, launcher, [](const QUrl&) {}, [] {});
    StatusWindow status(menu);
    status.ShowState(QIcon(), QStringLiteral("Serwer WWW działa na porcie 65535."));
    ExpectFits(&status, "Tolvex Mirrowind");
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, WindowsFitTest, ::testing::Values(9, 11, 14),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "pt"; });

}  // namespace
}  // namespace tolvex::ui
