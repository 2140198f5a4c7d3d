/*
 * Drives the offscreen desktop with router port forwarding and HTTPS both switched on, and checks
 * the Polish texts that the router's outcome puts into popups, the tray menu, the status window
 * and the QR code window. StartWithRouter writes the config, installs a finder that yields the
 * given FakeRouter, then builds and starts the core through TrayFixture. Told then pumps the
 * core's router handling until a popup carries the expected words, so a test calls StartWithRouter
 * first, Told next, and PrepareToOpen before it reads menu items. The parameterised suite reuses
 * the same fixture, arranging the router three ways so that it refuses.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <cstdlib>

#include "support/FakeRouter.h"
#include "support/Ports.h"
#include "ui/AddressQrWindow.h"
#include "ui/StatusWindow.h"
#include "ui/TrayIcon.h"
#include "ui/WindowLauncher.h"
#include "ui/tray/TrayFixture.h"

namespace tolvex::testing {
namespace {

// The desktop with RouterPorts=1 and HTTPS on, the home router one in memory.
class RouterTextsTest : public TrayFixture {
protected:
    app::AppCore& StartWithRouter(std::shared_ptr<FakeRouter> router) {
        httpsPort_ = FreeLoopbackPort();
        CoreFolders::WriteConfig(
            {{"Start", 1}, {"Port", 0}, {"Message", 1}, {"HttpsPort", httpsPort_}, {"RouterPorts", 1}});
        // Installed before Build and Start, so the core that is made and started finds this
        // router; the NoRouter case hands an empty pointer through here.
        RouterFinder = FinderOf(std::move(router));
        app::AppCore& core = Build();
        core.Start();
        return core;
    }

    // The router's news, taken in as the runner's timer does.
    bool Told(const QString& part) {
        // Each round calls TendRouter once, as the timer would, and then scans every visible
        // popup. The result is true as soon as one message label contains part, and false when
        // SpinUntil's timeout runs out. Tending again each round lets news that arrives over
        // several rounds be found: the internet address, the UPnP line, the HTTPS address.
        return SpinUntil([&] {
            core_->TendRouter();
            for (const auto* popup : Popups()) {
                if (popup->MessageLabel()->text().contains(part)) {
                    return true;
                }
            }
            return false;
        });
    }

    // Offscreen there is no notification area, so the fallback status window appears after the
    // fixture's short delay. The label is looked up by its object name. If no window ever comes,
    // the result is an empty string, and callers' contains checks then fail instead of crashing.
    QString StatusText() {
        SpinUntil([&] { return events_->Tray()->FallbackWindow() != nullptr; });
        auto* window = events_->Tray()->FallbackWindow();
        return window == nullptr ? QString() : window->findChild<QLabel*>(QStringLiteral("stateLabel"))->text();
    }

    // Set by StartWithRouter, and 0 until it runs.
    int httpsPort_ = 0;
};

// The internet address in both its http and https forms reaches the popups, the menu, the status
// window and the QR window; the router's state item is visible but disabled, so it reads as a
// caption and not a command.
TEST_F(RouterTextsTest, TheInternetAddressInPopupMenuStatusWindowAndQrCode) {
    app::AppCore& core = StartWithRouter(std::make_shared<FakeRouter>());
    const QString http = QStringLiteral("http://81.2.69.1:%1/").arg(core.ListeningPort());
    const QString https = QStringLiteral("https://81.2.69.1:%1/").arg(httpsPort_);
    ASSERT_TRUE(Told(QStringLiteral("Adres w internecie: ") + http));
    EXPECT_TRUE(Told(QStringLiteral("Router przekierował porty na ten komputer (UPnP).")));
    EXPECT_TRUE(Told(QStringLiteral("Adres w internecie: ") + https));

    // Menu items take the core's state when the menu prepares to open, so the router news taken in
    // by Told reaches them only after this call.
    ASSERT_TRUE(events_->Menu()->PrepareToOpen());
    QAction* state = Item("routerStateAction");
    EXPECT_TRUE(state->isVisible());
    EXPECT_FALSE(state->isEnabled());
    EXPECT_EQ(QStringLiteral("Router: porty przekierowane (UPnP)"), state->text());
    QAction* copy = Item("copyInternetAddressAction");
    ASSERT_TRUE(copy->isVisible());
    EXPECT_EQ(QStringLiteral("Kopiuj adres in&ternetowy: ") + https, copy->text());
    copy->trigger();
    EXPECT_EQ(https, QGuiApplication::clipboard()->text());

    const QString status = StatusText();
    EXPECT_TRUE(status.contains(QStringLiteral("Adres w internecie: ") + https)) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Adres w internecie: ") + http)) << status.toStdString();

    // The QR window opens on the https address; the first click of its switch shows the internet
    // address and turns the button into the way back to the local address; the second click
    // returns to an https local address.
    Item("addressQrAction")->trigger();
    ASSERT_TRUE(SpinUntil([&] { return events_->Launcher()->AddressQrOpen(); }));
    auto* qr = qobject_cast<ui::AddressQrWindow*>(events_->Launcher()->AddressQr());
    ASSERT_NE(nullptr, qr);
    EXPECT_TRUE(qr->AddressLabel()->text().startsWith(QStringLiteral("https://")));
    ASSERT_FALSE(qr->SwitchButton()->isHidden());
    qr->SwitchButton()->click();
    EXPECT_EQ(https, qr->AddressLabel()->text());
    EXPECT_EQ(QStringLiteral("Adres w sieci &lokalnej"), qr->SwitchButton()->text());
    qr->SwitchButton()->click();
    EXPECT_TRUE(qr->AddressLabel()->text().startsWith(QStringLiteral("https://")));
}

// With HTTPS serving, the address a visitor is given is the HTTPS one: the start popup names it
// first, "Kopiuj adres", "Otwórz w przeglądarce" and the QR code use it, and the plain one is a
// second copy item.
TEST_F(RouterTextsTest, TheHttpsAddressComesFirstWhereAVisitorUsesIt) {
    // Each popup that names both addresses must name the secure one first, and every item a
    // visitor uses must give the secure one, with the plain one only under copyPlainAddressAction.
    app::AppCore& core = StartWithRouter(std::make_shared<FakeRouter>());
    const QString secure = QString::fromStdString(core.SecureVisitorAddress());
    const QString plain = QString::fromStdString(core.VisitorAddress());
    ASSERT_TRUE(secure.startsWith(QStringLiteral("https://")));
    ASSERT_TRUE(Told(secure));
    for (const auto* popup : Popups()) {
        const QString text = popup->MessageLabel()->text();
        // Popups without the plain address, such as the router's UPnP line, are left out of the
        // order check.
        if (text.contains(plain)) {
            EXPECT_LT(text.indexOf(secure), text.indexOf(plain)) << text.toStdString();
        }
    }
    ASSERT_TRUE(events_->Menu()->PrepareToOpen());
    Item("copyAddressAction")->trigger();
    EXPECT_EQ(secure, QGuiApplication::clipboard()->text());
    Item("openAddressAction")->trigger();
    // Opened holds the URL because the fixture's OpenUrl option records URLs instead of launching
    // a browser.
    EXPECT_EQ(std::vector<QUrl>{QUrl(secure)}, Opened);
    QAction* plainCopy = Item("copyPlainAddressAction");
    ASSERT_TRUE(plainCopy->isVisible());
    plainCopy->trigger();
    EXPECT_EQ(plain, QGuiApplication::clipboard()->text());
    Item("addressQrAction")->trigger();
    ASSERT_TRUE(SpinUntil([&] { return events_->Launcher()->AddressQrOpen(); }));
    EXPECT_EQ(secure, qobject_cast<ui::AddressQrWindow*>(events_->Launcher()->AddressQr())->AddressLabel()->text());
    const QString status = StatusText();
    EXPECT_LT(status.indexOf(secure), status.indexOf(plain)) << status.toStdString();
}

// The menu with the internet address, for README: written only when TOLVEX_SCREENSHOT_DIR names
// a folder (TOLVEX_SCREENSHOT_DIR=docs/screenshots build/tests/ui_tray --gtest_filter=*Screenshot*).
TEST_F(RouterTextsTest, ScreenshotOfTheMenu) {
    // Without the variable the test is skipped, so ordinary runs write no file.
    const char* folder = std::getenv("TOLVEX_SCREENSHOT_DIR");
    if (folder == nullptr) {
        GTEST_SKIP() << "TOLVEX_SCREENSHOT_DIR not set";
    }
    StartWithRouter(std::make_shared<FakeRouter>());
    ASSERT_TRUE(Told(QStringLiteral("Adres w internecie")));
    ASSERT_TRUE(events_->Menu()->PrepareToOpen());
    Menu()->popup(QPoint(0, 0));
    // The condition is always false, so this only pumps the event loop for 300 ms, letting the
    // popped-up menu lay out and paint before grab.
    SpinUntil([] { return false; }, 300);  // let it settle and draw
    EXPECT_TRUE(Menu()->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/menu-router.png")));
    Menu()->hide();
}

// One refusal case: Name becomes the test's suffix, Arrange changes the router before the start,
// Said is text that some popup must contain, and Line is the prefix that the menu's router state
// caption must start with.
struct RouterCase {
    const char* Name;
    void (*Arrange)(std::shared_ptr<FakeRouter>&);
    const char* Said;
    const char* Line;
};

class RouterRefusalTextsTest : public RouterTextsTest, public ::testing::WithParamInterface<RouterCase> {};

TEST_P(RouterRefusalTextsTest, SaidOnceInPolishAndNoInternetAddressPromised) {
    auto router = std::make_shared<FakeRouter>();
    GetParam().Arrange(router);
    StartWithRouter(router);
    ASSERT_TRUE(Told(QString::fromUtf8(GetParam().Said)));
    // Said once: more tending says nothing new.
    const std::size_t shown = Popups().size();
    // Twenty more rounds of tending must add no popup, so each refusal is announced only once
    // however often the timer fires.
    for (int i = 0; i < 20; ++i) {
        core_->TendRouter();
    }
    EXPECT_EQ(shown, Popups().size());
    ASSERT_TRUE(events_->Menu()->PrepareToOpen());
    EXPECT_TRUE(Item("routerStateAction")->text().startsWith(QString::fromUtf8(GetParam().Line)))
        << Item("routerStateAction")->text().toStdString();
    // After a refusal no internet address is promised, either by the copy item or by the status
    // window.
    EXPECT_FALSE(Item("copyInternetAddressAction")->isVisible());
    EXPECT_FALSE(StatusText().contains(QStringLiteral("Adres w internecie")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RouterRefusalTextsTest,
    ::testing::Values(
        RouterCase{"NoRouter", [](std::shared_ptr<FakeRouter>& r) { r.reset(); },
                   "Żaden router nie odpowiedział w ciągu 3 s (UPnP ani NAT-PMP). Serwer działa dalej",
                   "Router: nie odpowiada"},
        RouterCase{"Cgnat", [](std::shared_ptr<FakeRouter>& r) { r->External = "100.64.0.1"; },
                   "Router ma adres zewnętrzny 100.64.0.1, który nie jest adresem publicznym: ten komputer jest za "
                   "drugim routerem albo za CGNAT dostawcy internetu.",
                   "Router: za drugim routerem lub CGNAT"},
        RouterCase{"PortNotAllowed",
                   [](std::shared_ptr<FakeRouter>& r) {
                       // Every port from 1 to 65535 is refused, because Port 0 leaves the plain
                       // port unknown until the server binds.
                       for (int port = 1; port < 65536; ++port) {
                           r->NotAllowed.push_back(port);
                       }
                   },
                   "Router nie pozwala przekierować portu", "Router: odmówił portu"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tolvex::testing
