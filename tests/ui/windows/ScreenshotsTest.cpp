// Pictures of the windows for README: written only when TOLVEX_SCREENSHOT_DIR names a folder
// (e.g. TOLVEX_SCREENSHOT_DIR=docs/screenshots build/tests/ui_windows --gtest_filter=Screenshots*).
#include <cstdlib>
#include <filesystem>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "support/CoreFixture.h"
#include "support/FakeHttpServer.h"
#include "support/QtTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "ui/HistoryWindow.h"
#include "ui/InformationWindow.h"
#include "ui/SettingsDialog.h"

namespace tolvex::ui {
namespace {

using testing::SpinUntil;

void Save(QWidget* window, const std::string& folder, const char* name) {
    SpinUntil([] { return false; }, 300);  // let it settle and draw
    const QString file = QString::fromStdString(folder + "/" + name);
    EXPECT_TRUE(window->grab().save(file)) << name;
}

TEST(Screenshots, EveryWindow) {
    const char* folder = std::getenv("TOLVEX_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') {
        GTEST_SKIP() << "TOLVEX_SCREENSHOT_DIR not set";
    }
    testing::CoreOnTempFolder on;
    testing::TempFolder& app = on.App;
    app::AppCore& core = on.Core;
    std::filesystem::create_directories(app / "logs");
    app.Write("logs/access.log",
              "192.168.1.10|12-12-2026 14:05|/muzyka/|\r\n"
              "192.168.1.10|12-12-2026 14:05|/htdocs/icons/folder.gif|\r\n"
              "192.168.1.10|12-12-2026 14:06|/muzyka/rock/Utwór 1.mp3|\r\n"
              "10.0.0.7|12-12-2026 14:10|/praca/|jan\r\n"
              "10.0.0.7|12-12-2026 14:10|/praca/raport roczny.pdf|jan\r\n"
              "10.0.0.8|12-12-2026 14:12|/zdjęcia/wakacje/|\r\n");
    app::SettingsValues shown;
    shown.Options.Port = 8080;
    shown.Options.ShowMessages = true;
    shown.Options.MessageSeconds = 2;
    shown.Options.MessageTransparency = 40;
    shown.Folders = {{"/srv/muzyka", "muzyka", "", ""},
                     {"/home/jan/praca", "praca", "jan", "tajne"},
                     {"/home/jan/Obrazy/zdjęcia", "zdjęcia", "", ""}};
    core.ApplySettings(shown);

    SettingsDialog settings(core);
    settings.show();
    Save(&settings, folder, "settings.png");
    settings.findChild<QTabWidget*>("tabs")->setCurrentIndex(1);
    auto* list = settings.findChild<QTreeWidget*>("folderList");
    list->setCurrentItem(list->topLevelItem(1));
    Save(&settings, folder, "settings-sharing.png");

    HistoryWindow history(core);
    history.resize(793, 420);
    history.show();
    ASSERT_TRUE(SpinUntil([&] { return !history.Loading(); }));
    Save(&history, folder, "connections.png");

    testing::FakeHttpServer server;
    server.Answer("/update_ver_mirrowind.php", testing::FakeHttpServer::Ok("1.2"));
    server.Answer("/update_whatnew_mirrowind.php",
                  testing::FakeHttpServer::Ok("{\\rtf1\\ansi\\ansicpg1250 Co nowego w wersji 1.2:\\par"
                                              "- foldery udost\\'eapniane bez restartu,\\par"
                                              "- szybsza historia po\\'b3\\'b9cze\\'f1.\\par}"));
    testing::ScopedEnv url("TOLVEX_UPDATE_URL", server.Base().constData());
    InformationWindow information;
    information.show();
    Save(&information, folder, "information.png");
    information.findChild<QTabWidget*>("tabs")->setCurrentIndex(1);
    ASSERT_TRUE(SpinUntil([&] { return information.findChild<QPushButton*>("downloadButton")->isEnabled(); }));
    Save(&information, folder, "information-update.png");
    information.findChild<QTabWidget*>("tabs")->setCurrentIndex(2);
    Save(&information, folder, "information-help.png");
}

}  // namespace
}  // namespace tolvex::ui
