#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "support/CoreFixture.h"
#include "support/QtTestSupport.h"
#include "support/Ports.h"
#include "support/TempFolder.h"
#include "ui/Artwork.h"
#include "ui/DesktopEvents.h"
#include "ui/NotificationPopup.h"
#include "ui/TrayMenu.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tolvex::testing {

// The desktop as the program builds it, offscreen: an application folder, a core reporting to
// DesktopEvents, and addresses recorded instead of opened.
class TrayFixture : public ::testing::Test, public CoreFolders {
protected:
    ~TrayFixture() override {
        if (core_) {
            events_->Detach();
            core_.reset();
        }
        events_.reset();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isWindow() && widget->objectName() != QLatin1String("trayMenu")) {
                widget->deleteLater();
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void WriteConfig(int port, int start = 1, int message = 1, int messageTime = 2, int layered = 0) {
        CoreFolders::WriteConfig({{"Start", start},
                                  {"Port", port},
                                  {"Message", message},
                                  {"MessageTime", messageTime},
                                  {"MessageLayered", layered}});
    }

    // Builds the desktop and the core; the core is not started yet.
    app::AppCore& Build(app::NoIPClient* noIP = nullptr) {
        ui::DesktopEvents::Options options;
        options.FallbackDelay = std::chrono::milliseconds(50);
        options.OpenUrl = [this](const QUrl& url) { Opened.push_back(url); };
        events_ = std::make_unique<ui::DesktopEvents>(options);
        core_ =
            std::make_unique<app::AppCore>(CoreSetup(/*hasWizard=*/true), *events_, noIP != nullptr ? *noIP : noIP_);
        events_->Attach(*core_, [this] { ++CloseRequests; });
        return *core_;
    }

    // The settings as they are, with these shared folders, saved as the settings dialog would.
    static void ShareFolders(app::AppCore& core, std::vector<app::SharedFolderRow> folders) {
        app::SettingsValues values = core.SettingsForEditing();
        values.Options.Port = 8080;  // the tests' port 0 is no value the dialog saves
        values.Folders = std::move(folders);
        core.ApplySettings(values);
    }

    QMenu* Menu() const { return events_->Menu()->Menu(); }
    QAction* Item(const char* objectName) const { return Menu()->findChild<QAction*>(QString::fromLatin1(objectName)); }

    static std::vector<ui::NotificationPopup*> Popups() {
        std::vector<ui::NotificationPopup*> popups;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* popup = qobject_cast<ui::NotificationPopup*>(widget); popup != nullptr && popup->isVisible()) {
                popups.push_back(popup);
            }
        }
        return popups;
    }

    // The announcements of the popups on screen (the first line, without the address of a
    // start), in alphabetical order (windows keep no order).
    static std::vector<QString> PopupTexts() {
        std::vector<QString> texts;
        for (const auto* popup : Popups()) {
            texts.push_back(popup->MessageLabel()->text().section(QLatin1Char('\n'), 0, 0));
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    static void ClosePopups() {
        for (auto* popup : Popups()) {
            popup->deleteLater();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Whether an icon draws the same 16 x 16 picture as one of our artwork files.
    static bool SamePicture(const QIcon& icon, const char* artwork) {
        return icon.pixmap(16, 16).toImage() == ui::ArtworkIcon(QString::fromLatin1(artwork)).pixmap(16, 16).toImage();
    }

    TempFolder& app_ = App;
    FakeNoIPClient noIP_;
    std::unique_ptr<ui::DesktopEvents> events_;
    std::unique_ptr<app::AppCore> core_;
    std::vector<QUrl> Opened;
    int CloseRequests = 0;
};

}  // namespace tolvex::testing
