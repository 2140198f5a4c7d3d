/*
 * Checks that WindowLauncher keeps at most one instance of each of its three windows. Opening
 * twice returns the same widget. Once the window is closed and destroyed, the launcher reports it
 * closed and opens a new one. Member-function pointers let one loop drive the Connections,
 * Settings and Information windows in the same way.
 */
#include <filesystem>

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "support/CoreFixture.h"
#include "support/QtTestSupport.h"
#include "ui/WindowLauncher.h"

namespace tolvex::ui {
namespace {

using testing::SpinUntil;

TEST(WindowLauncherTest, EachWindowOpensOnceAndAgainAfterItCloses) {
    testing::CoreOnTempFolder on;
    std::filesystem::create_directories(on.App / "logs");
    // An empty access log exists before any window is opened.
    on.App.Write("logs/access.log", "");
    WindowLauncher launcher(on.Core);

    struct Window {
        void (WindowLauncher::*open)();
        bool (WindowLauncher::*isOpen)() const;
        QWidget* (WindowLauncher::*get)() const;
        const char* title;
    };
    const Window windows[] = {
        {&WindowLauncher::OpenConnections, &WindowLauncher::ConnectionsOpen, &WindowLauncher::Connections,
         "Połączenia"},
        {&WindowLauncher::OpenSettings, &WindowLauncher::SettingsOpen, &WindowLauncher::Settings, "Ustawienia"},
        {&WindowLauncher::OpenInformation, &WindowLauncher::InformationOpen, &WindowLauncher::Information,
         "Informacje"},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.title);
        EXPECT_FALSE((launcher.*w.isOpen)());
        (launcher.*w.open)();
        ASSERT_TRUE((launcher.*w.isOpen)());
        // A QPointer becomes null only when the widget is destroyed, not when it is merely hidden;
        // the wait below relies on this.
        QPointer<QWidget> first = (launcher.*w.get)();
        EXPECT_EQ(first->windowTitle(), QString::fromUtf8(w.title));
        EXPECT_TRUE(first->isVisible());

        (launcher.*w.open)();
        EXPECT_EQ((launcher.*w.get)(), first.data()) << "a second opening makes no second window";

        first->close();
        // The launcher is expected to report the window closed only after the widget is destroyed.
        ASSERT_TRUE(SpinUntil([&] { return first.isNull(); }));
        EXPECT_FALSE((launcher.*w.isOpen)());
        (launcher.*w.open)();
        EXPECT_TRUE((launcher.*w.isOpen)());
    }
    // The launcher's end takes the windows still open with it.
}

}  // namespace
}  // namespace tolvex::ui
