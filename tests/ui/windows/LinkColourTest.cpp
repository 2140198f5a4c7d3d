// Links read on the window's background whatever the theme: a dark theme that leaves the link
// colour at Qt's dark blue still gets links of at least 4.5:1, in tab pages and group boxes.
#include <QApplication>
#include <QPalette>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "support/CoreFixture.h"
#include "support/QtTestSupport.h"
#include "ui/InformationWindow.h"
#include "ui/LinkLabel.h"
#include "ui/SettingsDialog.h"

namespace tolvex::ui {
namespace {

TEST(LinkColourTest, ALinkColourIsMadeReadableOnItsBackground) {
    struct Case {
        const char* Name;
        QColor Link;
        QColor Background;
        bool Kept;  // already readable: left as it is
    };
    const Case cases[] = {
        {"dark blue on dark grey", QColor(0x00, 0x00, 0xff), QColor(0x2b, 0x2b, 0x2b), false},
        {"Qt's link blue on dark grey", QColor(0x30, 0x8c, 0xc6), QColor(0x2b, 0x2b, 0x2b), false},
        {"light blue on dark grey", QColor(0x6c, 0xb4, 0xff), QColor(0x2b, 0x2b, 0x2b), true},
        {"dark blue on light grey", QColor(0x00, 0x00, 0xff), QColor(0xef, 0xef, 0xef), true},
        {"pale blue on white", QColor(0x99, 0xcc, 0xff), Qt::white, false},
        {"black on black", Qt::black, Qt::black, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QColor readable = ReadableLinkColour(c.Link, c.Background);
        EXPECT_GE(ContrastRatio(readable, c.Background), 4.5);
        EXPECT_EQ(readable == c.Link, c.Kept) << readable.name().toStdString();
    }
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
}

// Every link of the windows with links, under a dark theme that kept Qt's default link colour.
TEST(LinkColourTest, LinksInTabPagesAndGroupBoxesReadOnADarkTheme) {
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
    QApplication::setPalette(dark);
    {
        testing::CoreOnTempFolder on;
        SettingsDialog settings(on.Core);
        InformationWindow information;
        int links = 0;
        for (QWidget* window : {static_cast<QWidget*>(&settings), static_cast<QWidget*>(&information)}) {
            window->show();
            for (LinkLabel* link : window->findChildren<LinkLabel*>()) {
                ++links;
                const QColor background = link->parentWidget()->palette().color(QPalette::Window);
                EXPECT_GE(ContrastRatio(link->palette().color(QPalette::Link), background), 4.5)
                    << link->objectName().toStdString();
            }
        }
        EXPECT_GE(links, 5);
        // A theme changed while the windows are open is followed.
        QPalette light = before;
        light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
        light.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
        QApplication::setPalette(light);
        testing::SpinUntil([] { return false; }, 50);
        for (LinkLabel* link : information.findChildren<LinkLabel*>()) {
            EXPECT_EQ(link->palette().color(QPalette::Link), QColor(0x00, 0x00, 0xff)) << link->objectName().toStdString();
        }
    }
    QApplication::setPalette(before);
}

}  // namespace
}  // namespace tolvex::ui
