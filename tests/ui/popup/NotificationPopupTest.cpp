#include "ui/NotificationPopup.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>
#include <memory>

#include <gtest/gtest.h>

#include "support/ManualTicks.h"
#include "support/QtTestSupport.h"
#include "ui/DesktopNotification.h"

namespace tolvex::ui {
namespace {

using testing::ManualTicks;

// A 1920 x 1080 free area: in from x 1921 to 1669 at y 1022, 126 ticks each way.
const QRect kArea(0, 0, 1920, 1080);

// A popup on a clock the test turns; deleted with the test unless it closed itself.
class PopupTest : public ::testing::Test {
protected:
    NotificationPopup* Make(const QString& text, int seconds, QRect area = kArea,
                            NotificationPopup::Kind kind = NotificationPopup::Kind::Status) {
        auto ticks = std::make_unique<ManualTicks>();
        ticks_ = ticks.get();
        popup_ = new NotificationPopup(area, std::move(ticks));
        popup_->SetMessage(text, kind, seconds);
        return popup_;
    }

    ~PopupTest() override {
        delete popup_.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool Gone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return popup_.isNull();
    }

    ManualTicks* ticks_ = nullptr;
    QPointer<NotificationPopup> popup_;
};

TEST_F(PopupTest, SlidesInRestsAndSlidesOutOnItsTimetable) {
    NotificationPopup* popup = Make(QStringLiteral("Serwer WWW został uruchomiony!"), 2);
    EXPECT_EQ(QSize(240, 48), popup->size());
    EXPECT_EQ(QPoint(1921, 1022), popup->pos());
    EXPECT_FALSE(ticks_->Active());

    popup->show();
    EXPECT_TRUE(ticks_->Active());
    EXPECT_EQ(126, ticks_->Tick(126));
    EXPECT_EQ(QPoint(1669, 1022), popup->pos());

    // It rests 200 ticks after the tick that sees it arrive, then moves out.
    ticks_->Tick(200);
    EXPECT_EQ(1669, popup->x());
    ticks_->Tick();
    EXPECT_EQ(1671, popup->x());
    EXPECT_EQ(app::NotificationSlide::kSlidingOut, popup->Slide().SlidePhase());

    EXPECT_EQ(126, ticks_->Tick(1000));
    EXPECT_TRUE(Gone());
}

TEST_F(PopupTest, RestingPlaceIsTheBottomRightOfTheFreeArea) {
    // A panel on the left and one at the bottom leave this area free.
    NotificationPopup* popup = Make(QStringLiteral("x"), 0, QRect(48, 0, 1000, 700));
    popup->show();
    ticks_->Tick(1000);
    EXPECT_EQ(QPoint(48 + 1000 - 240 - 11, 700 - 48 - 10), popup->pos());
    EXPECT_FALSE(ticks_->Active());  // no rest time: it stays until closed
}

TEST_F(PopupTest, CloseWhileSlidingInTurnsBackAtOnce) {
    NotificationPopup* popup = Make(QStringLiteral("x"), 2);
    popup->show();
    ticks_->Tick(10);
    EXPECT_EQ(1901, popup->x());

    popup->CloseButton()->click();
    ticks_->Tick();
    EXPECT_EQ(1903, popup->x());
    EXPECT_EQ(10, ticks_->Tick(1000));  // nine steps, and the tick that finds it out
    EXPECT_TRUE(Gone());
}

TEST_F(PopupTest, CloseAfterRestingUntilClosedStartsTheClockAgain) {
    NotificationPopup* popup = Make(QStringLiteral("x"), 0);
    popup->show();
    ticks_->Tick(1000);
    ASSERT_FALSE(ticks_->Active());

    popup->CloseButton()->click();
    EXPECT_TRUE(ticks_->Active());
    EXPECT_EQ(127, ticks_->Tick(1000));
    EXPECT_TRUE(Gone());
}

TEST_F(PopupTest, StatusPictureFollowsTheExactText) {
    struct Case {
        const char* Text;
        NotificationPopup::Kind Kind;
        const char* Status;
    };
    const Case cases[] = {
        {"Serwer WWW został uruchomiony!", NotificationPopup::Kind::Status, "started"},
        {"Serwer został zrestartowany!", NotificationPopup::Kind::Status, "started"},
        {"Serwer został zatrzymany!", NotificationPopup::Kind::Status, "stopped"},
        {"Ustawienia zostały zapisane!", NotificationPopup::Kind::Status, "info"},
        {"Serwer został zatrzymany", NotificationPopup::Kind::Status, "info"},
        {"serwer został zatrzymany!", NotificationPopup::Kind::Status, "info"},
        {"Uwaga", NotificationPopup::Kind::Warning, "warning"},
        {"Błąd", NotificationPopup::Kind::Error, "error"},
    };
    for (const Case& c : cases) {
        NotificationPopup popup(kArea, std::make_unique<ManualTicks>());
        popup.SetMessage(QString::fromUtf8(c.Text), c.Kind, 2);
        EXPECT_EQ(QString::fromLatin1(c.Status), popup.StatusName()) << c.Text;
        EXPECT_FALSE(popup.StatusPicture()->isHidden()) << c.Text;
        EXPECT_EQ(QString::fromUtf8(c.Text), popup.MessageLabel()->text());
        EXPECT_EQ(QPoint(8, 28), popup.MessageLabel()->pos());
    }
}

TEST_F(PopupTest, CloseCrossLightsUpUnderTheMouseOnly) {
    NotificationPopup* popup = Make(QStringLiteral("x"), 2);
    popup->show();
    NotificationCloseButton* close = popup->CloseButton();
    EXPECT_EQ(QStringLiteral("Zamknij"), close->accessibleName());
    EXPECT_EQ(QRect(218, 5, 16, 16), close->geometry());
    EXPECT_FALSE(close->Highlighted());

    QEnterEvent enter(QPointF(8, 8), QPointF(226, 13), QPointF(226, 13));
    QCoreApplication::sendEvent(close, &enter);
    EXPECT_TRUE(close->Highlighted());

    // Leaving the cross changes nothing until the mouse moves over the rest of the window.
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 20), QPointF(100, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(popup, &move);
    EXPECT_FALSE(close->Highlighted());
}

TEST_F(PopupTest, TransparencyTakesTheLowByte) {
    struct Case {
        int Amount;
        double Opacity;
    };
    for (const Case c : {Case{0, 1.0}, Case{1, 254 / 255.0}, Case{128, 127 / 255.0}, Case{255, 0.0},
                         Case{256, 1.0}, Case{257, 254 / 255.0}}) {
        NotificationPopup popup(kArea, std::make_unique<ManualTicks>());
        popup.SetMessage(QStringLiteral("x"), NotificationPopup::Kind::Status, 2);
        popup.SetTransparency(c.Amount);
        popup.show();
        EXPECT_NEAR(c.Opacity, popup.windowOpacity(), 0.002) << c.Amount;
    }
}

// Two at once: the newer one covers the older one, and each keeps its own time.
TEST_F(PopupTest, SeveralPopupsRunTheirOwnClocks) {
    NotificationPopup* first = Make(QStringLiteral("Serwer WWW został uruchomiony!"), 2);
    ManualTicks* firstTicks = ticks_;
    QPointer<NotificationPopup> firstAlive = first;
    first->show();
    firstTicks->Tick(50);

    auto secondTicks = std::make_unique<ManualTicks>();
    ManualTicks* second = secondTicks.get();
    QPointer<NotificationPopup> secondPopup = new NotificationPopup(kArea, std::move(secondTicks));
    secondPopup->SetMessage(QStringLiteral("Serwer został zatrzymany!"), NotificationPopup::Kind::Status, 2);
    secondPopup->show();
    EXPECT_EQ(1921 - 100, first->x());
    EXPECT_EQ(1921, secondPopup->x());

    firstTicks->Tick(10000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstAlive.isNull());
    ASSERT_FALSE(secondPopup.isNull());
    EXPECT_EQ(1921, secondPopup->x());
    second->Tick(10000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(secondPopup.isNull());
}

TEST(DesktopNotificationTest, NotifyCallCarriesTheTextAndTheTime) {
    struct Case {
        int Seconds;
        int Expire;
    };
    for (const Case c : {Case{2, 4500}, Case{0, 0}, Case{-3, 0}, Case{2147483647, 2147483647}}) {
        const QDBusMessage message =
            DesktopNotificationMessage(QStringLiteral("Serwer został zatrzymany!"), c.Seconds);
        EXPECT_EQ(QStringLiteral("org.freedesktop.Notifications"), message.service());
        EXPECT_EQ(QStringLiteral("Notify"), message.member());
        const QList<QVariant> arguments = message.arguments();
        ASSERT_EQ(8, arguments.size());
        EXPECT_EQ(QStringLiteral("Tolvex Mirrowind"), arguments[0].toString());
        EXPECT_EQ(QStringLiteral("Tolvex Mirrowind"), arguments[3].toString());
        EXPECT_EQ(QStringLiteral("Serwer został zatrzymany!"), arguments[4].toString());
        EXPECT_EQ(c.Expire, arguments[7].toInt()) << c.Seconds;
    }
}

}  // namespace
}  // namespace tolvex::ui
