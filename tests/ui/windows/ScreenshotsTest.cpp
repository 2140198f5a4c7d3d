// Pictures of the windows for README: written only when TOLVEX_SCREENSHOT_DIR names a folder
// (e.g. TOLVEX_SCREENSHOT_DIR=docs/screenshots build/tests/ui_windows --gtest_filter=Screenshots*), each
// window as the desktop shows it, at a 12 pt font ("-12pt") and in a dark palette ("-dark").
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPalette>
#include <QStyleFactory>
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
#include "ui/NotificationPopup.h"
#include "ui/SettingsDialog.h"
#include "ui/WelcomeWizard.h"

namespace tolvex::ui {
namespace {

using testing::SpinUntil;

// Runs the event loop for the full limit given to SpinUntil, because the predicate never becomes
// true. Then it grabs the widget's rendering into folder/name. A save that fails is a non-fatal
// failure carrying the file name, so the remaining pictures are still taken.
void Save(QWidget* window, const std::string& folder, const char* name) {
    SpinUntil([] { return false; }, 300);  // let it settle and draw
    const QString file = QString::fromStdString(folder + "/" + name);
    EXPECT_TRUE(window->grab().save(file)) << name;
}

// How the desktop looks for one set of pictures: its font size (0: as it is) and its palette;
// Few: only the popup and the HTTPS tab (the pictures looked at in every size).
struct Look {
    // Appended to every file name by Named; an empty suffix gives the plain pictures.
    const char* Suffix;
    // 0 keeps the application's current point size.
    int Points;
    bool Dark;
    // Defaults to false, so a three-value initialiser gets the full set of pictures.
    bool Few = false;
};

// Starts from a default QPalette and overrides each role it sets, with the link colour set
// explicitly. The disabled text roles get their own grey so that disabled controls differ from
// enabled ones.
QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x2f, 0x2f, 0x2f));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ToolTipText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    return dark;
}

// The application's font and palette for a look, back as they were afterwards.
class LookApplied {
public:
    // The font and palette are saved before anything changes so the destructor can put them back.
    // Fusion is set on every construction, whatever the look.
    explicit LookApplied(const Look& look) : font_(QApplication::font()), palette_(QApplication::palette()) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // Points of 0 leaves the saved font as it is.
        if (look.Points > 0) {
            QFont font = font_;
            font.setPointSize(look.Points);
            QApplication::setFont(font);
        }
        if (look.Dark) {
            QApplication::setPalette(DarkPalette());
        }
    }
    // Declared first in the loop body, so it is destroyed after the windows of that iteration:
    // they are gone before the font and palette are restored.
    ~LookApplied() {
        QApplication::setFont(font_);
        QApplication::setPalette(palette_);
    }

private:
    QFont font_;
    QPalette palette_;
};

// For example, Named("settings", look) with Suffix "-dark" gives "settings-dark.png", and an empty
// suffix gives "settings.png".
std::string Named(const char* base, const Look& look) { return std::string(base) + look.Suffix + ".png"; }

TEST(Screenshots, EveryWindow) {
    // Unset or empty skips the test, so ordinary runs write no files.
    const char* folder = std::getenv("TOLVEX_SCREENSHOT_DIR");
    if (folder == nullptr || *folder == '\0') {
        GTEST_SKIP() << "TOLVEX_SCREENSHOT_DIR not set";
    }
    testing::CoreOnTempFolder on;
    testing::TempFolder& app = on.App;
    app::AppCore& core = on.Core;
    // The log written next goes into logs/, which must exist first.
    std::filesystem::create_directories(app / "logs");
    app.Write("logs/access.log",
              "192.168.1.10|12-12-2026 14:05|/muzyka/|\r\n"
              "192.168.1.10|12-12-2026 14:05|/htdocs/icons/folder.gif|\r\n"
              "192.168.1.10|12-12-2026 14:06|/muzyka/rock/Utwór 1.mp3|\r\n"
              "10.0.0.7|12-12-2026 14:10|/praca/|jan\r\n"
              "10.0.0.7|12-12-2026 14:10|/praca/raport roczny.pdf|jan\r\n"
              "2001:db8:85a3::8a2e:370:7334|12-12-2026 14:11|/zdjęcia/|\r\n"
              "10.0.0.8|12-12-2026 14:12|/zdjęcia/wakacje/|\r\n"
              "10.0.0.9|12-12-2026 14:13|/praca/|ola|401\r\n");
    // Port 8080 and the HTTPS port 8443 are applied before StartServer, so the server starts with
    // them.
    app::SettingsValues shown;
    shown.Options.Port = 8080;
    shown.Options.ShowMessages = true;
    shown.Options.MessageSeconds = 2;
    shown.Options.MessageTransparency = 40;
    shown.Folders = {{"/srv/muzyka", "muzyka", "", ""},
                     {"/home/jan/praca", "praca", "jan", "tajne"},
                     {"/home/jan/Obrazy/zdjęcia", "zdjęcia", "", ""}};
    // HTTPS serving, so that its tab shows the certificate's fingerprint.
    shown.Options.Https.Port = 8443;
    core.ApplySettings(shown);
    core.StartServer(true);

    // The fake server answers the version and what's-new requests. TOLVEX_UPDATE_URL points at it
    // for the rest of the test, so the information window's update tab gets version 1.2 from it.
    testing::FakeHttpServer server;
    server.Answer("/update_ver_mirrowind.php", testing::FakeHttpServer::Ok("1.2"));
    server.Answer("/update_whatnew_mirrowind.php",
                  testing::FakeHttpServer::Ok("{\\rtf1\\ansi\\ansicpg1250 Co nowego w wersji 1.2:\\par"
                                              "- foldery udost\\'eapniane bez restartu,\\par"
                                              "- szybsza historia po\\'b3\\'b9cze\\'f1.\\par}"));
    testing::ScopedEnv url("TOLVEX_UPDATE_URL", server.Base().constData());

    // Five looks. The last two are Few: only the notification and settings-https pictures.
    const Look looks[] = {{"", 0, false},           {"-12pt", 12, false},      {"-dark", 0, true},
                          {"-9pt", 9, false, true}, {"-14pt", 14, false, true}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.Suffix);
        LookApplied applied(look);

        // A start with HTTPS on: the message and both addresses.
        NotificationPopup popup(QRect(0, 0, 1920, 1080));
        popup.SetMessage(QStringLiteral("Serwer WWW został uruchomiony!\nhttp://192.168.1.5:8080/\n"
                                        "https://192.168.1.5:8443/"),
                         NotificationPopup::Kind::Started, 0);
        popup.show();
        Save(&popup, folder, Named("notification", look).c_str());

        SettingsDialog settings(core);
        settings.show();
        // A Few look shows only tab index 2 and continues. The popup and settings dialog are still
        // destroyed at the end of the iteration, before the look is undone.
        if (look.Few) {
            settings.findChild<QTabWidget*>("tabs")->setCurrentIndex(2);
            Save(&settings, folder, Named("settings-https", look).c_str());
            continue;
        }
        Save(&settings, folder, Named("settings", look).c_str());
        // Tab index 1 with the second folder (index 1) selected, so the sharing picture shows a
        // folder's details.
        settings.findChild<QTabWidget*>("tabs")->setCurrentIndex(1);
        auto* list = settings.findChild<QTreeWidget*>("folderList");
        list->setCurrentItem(list->topLevelItem(1));
        Save(&settings, folder, Named("settings-sharing", look).c_str());
        settings.findChild<QTabWidget*>("tabs")->setCurrentIndex(2);
        Save(&settings, folder, Named("settings-https", look).c_str());

        HistoryWindow history(core);
        // Keeps the current width and fixes the height at 420.
        history.resize(history.width(), 420);
        history.show();
        // A failed ASSERT ends the whole test here, not just this look.
        ASSERT_TRUE(SpinUntil([&] { return !history.Loading(); }));
        Save(&history, folder, Named("connections", look).c_str());

        InformationWindow information;
        information.show();
        Save(&information, folder, Named("information", look).c_str());
        information.findChild<QTabWidget*>("tabs")->setCurrentIndex(1);
        // The update picture is taken only once the download button has become enabled.
        ASSERT_TRUE(SpinUntil([&] { return information.findChild<QPushButton*>("downloadButton")->isEnabled(); }));
        Save(&information, folder, Named("information-update", look).c_str());
        information.findChild<QTabWidget*>("tabs")->setCurrentIndex(2);
        Save(&information, folder, Named("information-help", look).c_str());

        // Heap-allocated, with WA_DeleteOnClose turned off, so the delete below is the only
        // deletion.
        auto* welcome = new WelcomeWizard([](bool) {}, [] {});
        welcome->setAttribute(Qt::WA_DeleteOnClose, false);
        welcome->show();
        Save(welcome, folder, Named("welcome", look).c_str());
        delete welcome;
    }
    // Runs once, after every look has been saved.
    core.StopServer(true);
}

}  // namespace
}  // namespace tolvex::ui
