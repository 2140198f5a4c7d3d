#include "ui/NotificationPopup.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <memory>

#include <gtest/gtest.h>

#include "support/QtTestSupport.h"
#include "ui/DesktopNotification.h"

namespace tolvex::ui {
namespace {

// A 1920 x 1080 free area: in from x 1921 to 1669 at y 1022, 252 pixels each way at 2 pixels
// per 10 ms.
const QRect kArea(0, 0, 1920, 1080);
constexpr int kSlideMs = 1260;

// Popups whose slides the test moves to a point in time instead of waiting for it; each is
// deleted with the test unless it closed itself.
class PopupTest : public ::testing::Test {
protected:
    NotificationPopup* Make(const QString& text, int seconds, QRect area = kArea,
                            NotificationPopup::Kind kind = NotificationPopup::Kind::Info) {
        popup_ = new NotificationPopup(area);
        popup_->SetMessage(text, kind, seconds);
        return popup_;
    }

    ~PopupTest() override {
        delete popup_.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The popup's animation under way, moved to this many milliseconds from its start.
    static void At(const NotificationPopup* popup, int milliseconds) {
        popup->Slide().Animation()->setCurrentTime(milliseconds);
    }
    static bool Moving(const NotificationPopup* popup) {
        return popup->Slide().Animation()->state() == QAbstractAnimation::Running;
    }

    bool Gone() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return popup_.isNull();
    }

    QPointer<NotificationPopup> popup_;
};

TEST_F(PopupTest, SlidesInRestsAndSlidesOutOnItsTimetable) {
    NotificationPopup* popup = Make(QStringLiteral("Serwer WWW został uruchomiony!"), 2);
    EXPECT_EQ(QSize(240, 48), popup->size());
    EXPECT_EQ(QPoint(1921, 1022), popup->pos());
    EXPECT_FALSE(Moving(popup)) << "nothing moves before it is shown";

    popup->show();
    EXPECT_TRUE(Moving(popup));
    At(popup, 100);
    EXPECT_EQ(QPoint(1921 - 20, 1022), popup->pos());
    At(popup, kSlideMs);
    EXPECT_EQ(QPoint(1669, 1022), popup->pos());

    // It rests two seconds, then moves out the way it came.
    EXPECT_EQ(kSlideMs + 2000, popup->Slide().OutAt());
    At(popup, kSlideMs + 1990);
    EXPECT_EQ(1669, popup->x());
    At(popup, kSlideMs + 2000 + 10);
    EXPECT_EQ(1671, popup->x());

    At(popup, 2 * kSlideMs + 2000 - 10);
    EXPECT_EQ(1919, popup->x());
    EXPECT_FALSE(Gone());
    At(popup, 2 * kSlideMs + 2000);
    EXPECT_TRUE(Gone());
}

TEST_F(PopupTest, RestingPlaceIsTheBottomRightOfTheFreeArea) {
    // A panel on the left and one at the bottom leave this area free.
    NotificationPopup* popup = Make(QStringLiteral("x"), 0, QRect(48, 0, 1000, 700));
    popup->show();
    At(popup, 100000);
    EXPECT_EQ(QPoint(48 + 1000 - 240 - 11, 700 - 48 - 10), popup->pos());
    EXPECT_FALSE(Moving(popup));  // no rest time: it stays until closed
}

// No rest time, or a negative one: it stays until the close picture, which starts it again.
TEST_F(PopupTest, RestsUntilClosedThenLeavesOnTheClosePicture) {
    for (const int seconds : {0, -1}) {
        SCOPED_TRACE(seconds);
        NotificationPopup* popup = Make(QStringLiteral("x"), seconds);
        popup->show();
        At(popup, kSlideMs);
        EXPECT_FALSE(Moving(popup));
        EXPECT_EQ(1669, popup->x());

        popup->CloseButton()->click();
        EXPECT_TRUE(Moving(popup));
        At(popup, 10);
        EXPECT_EQ(1671, popup->x());
        At(popup, kSlideMs - 10);
        EXPECT_FALSE(Gone());
        At(popup, kSlideMs);
        EXPECT_TRUE(Gone());
    }
}

TEST_F(PopupTest, CloseWhileSlidingInTurnsBackAtOnce) {
    NotificationPopup* popup = Make(QStringLiteral("x"), 2);
    popup->show();
    At(popup, 100);
    EXPECT_EQ(1901, popup->x());

    popup->CloseButton()->click();
    At(popup, 10);
    EXPECT_EQ(1903, popup->x());
    At(popup, 100);  // the 20 pixels back
    EXPECT_TRUE(Gone());
}

// A rest of more seconds than an animation counts stays a long rest, never a short one.
TEST_F(PopupTest, AHugeRestDoesNotWrapIntoAShortOne) {
    NotificationPopup* popup = Make(QStringLiteral("x"), 2147483647);
    popup->show();
    At(popup, kSlideMs + 24 * 3600 * 1000);
    EXPECT_EQ(1669, popup->x());
    EXPECT_GT(popup->Slide().OutAt(), kSlideMs + 24 * 3600 * 1000);
}

TEST_F(PopupTest, StatusPictureFollowsTheKind) {
    struct Case {
        NotificationPopup::Kind Kind;
        const char* Status;
    };
    const Case cases[] = {
        {NotificationPopup::Kind::Started, "started"}, {NotificationPopup::Kind::Stopped, "stopped"},
        {NotificationPopup::Kind::Info, "info"},       {NotificationPopup::Kind::Warning, "warning"},
        {NotificationPopup::Kind::Error, "error"},
    };
    for (const Case& c : cases) {
        NotificationPopup popup(kArea);
        popup.SetMessage(QStringLiteral("Serwer został zatrzymany!"), c.Kind, 2);
        EXPECT_EQ(QString::fromLatin1(c.Status), popup.StatusName()) << c.Status;
        EXPECT_FALSE(popup.StatusPicture()->isHidden()) << c.Status;
        EXPECT_EQ(QStringLiteral("Serwer został zatrzymany!"), popup.MessageLabel()->text());
        // The message sits below the picture, which the card leaves free at the top left.
        popup.layout()->activate();
        EXPECT_GT(popup.MessageLabel()->y(), popup.StatusPicture()->geometry().bottom());
        EXPECT_LT(popup.StatusPicture()->x(), 16);
    }
}

// The card grows with its text, a big font or the lines of both addresses, and the message
// never runs into the title drawn at the top, which keeps its size.
TEST_F(PopupTest, GrowsWithItsTextBelowTheTitle) {
    const QString oneLine = QStringLiteral("Serwer WWW został uruchomiony!");
    const QString threeLines = QStringLiteral(
        "Serwer WWW został uruchomiony!\nhttp://192.168.100.200:8080/\nAdres HTTPS: https://192.168.100.200:8443/");
    const QFont desktopFont = QApplication::font();
    const QRect title = NotificationPopup::TitleArea();
    EXPECT_GE(title.height(), 10);
    for (const int points : {9, 11, 12, 14}) {
        for (const QString& text : {oneLine, threeLines}) {
            SCOPED_TRACE(::testing::Message() << points << " pt, " << text.count(QLatin1Char('\n')) + 1 << " lines");
            QFont font = desktopFont;
            font.setPointSize(points);
            QApplication::setFont(font);
            NotificationPopup popup(kArea);
            popup.SetMessage(text, NotificationPopup::Kind::Started, 2);
            popup.layout()->activate();
            const QRect label = popup.MessageLabel()->geometry();
            EXPECT_GT(label.top(), title.bottom());
            EXPECT_GE(label.width(), popup.MessageLabel()->sizeHint().width());
            EXPECT_GE(label.height(), popup.MessageLabel()->sizeHint().height());
            EXPECT_TRUE(popup.rect().contains(label));
            EXPECT_GE(popup.width(), NotificationPopup::kWidth);
            EXPECT_GE(popup.height(), NotificationPopup::kHeight);
            // Still resting at the bottom right of the free area.
            EXPECT_EQ(kArea.bottom() + 1 - 10 - popup.height(), popup.Top());
        }
    }
    QApplication::setFont(desktopFont);
}

TEST_F(PopupTest, CloseCrossLightsUpUnderTheMouseOnly) {
    NotificationPopup* popup = Make(QStringLiteral("x"), 2);
    popup->show();
    NotificationCloseButton* close = popup->CloseButton();
    EXPECT_EQ(QStringLiteral("Zamknij"), close->accessibleName());
    // At the top right, where the card leaves room for it.
    EXPECT_EQ(QSize(16, 16), close->size());
    EXPECT_EQ(popup->width() - 6, close->geometry().right() + 1);
    EXPECT_EQ(5, close->y());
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
    for (const Case c : {Case{0, 1.0}, Case{1, 254 / 255.0}, Case{128, 127 / 255.0}, Case{255, 0.0}, Case{256, 1.0},
                         Case{257, 254 / 255.0}}) {
        NotificationPopup popup(kArea);
        popup.SetMessage(QStringLiteral("x"), NotificationPopup::Kind::Info, 2);
        popup.SetTransparency(c.Amount);
        popup.show();
        EXPECT_NEAR(c.Opacity, popup.windowOpacity(), 0.002) << c.Amount;
    }
}

// Two at once: the newer one covers the older one, and each keeps its own time.
TEST_F(PopupTest, SeveralPopupsRunTheirOwnTimetables) {
    NotificationPopup* first = Make(QStringLiteral("Serwer WWW został uruchomiony!"), 2);
    QPointer<NotificationPopup> firstAlive = first;
    first->show();
    At(first, 500);

    QPointer<NotificationPopup> second = new NotificationPopup(kArea);
    second->SetMessage(QStringLiteral("Serwer został zatrzymany!"), NotificationPopup::Kind::Stopped, 2);
    second->show();
    EXPECT_EQ(1921 - 100, first->x());
    EXPECT_EQ(1921, second->x());

    At(first, 2 * kSlideMs + 2000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstAlive.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(1921, second->x());
    At(second, 2 * kSlideMs + 2000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

TEST(DesktopNotificationTest, NotifyCallCarriesTheTextAndTheTime) {
    struct Case {
        int Seconds;
        int Expire;
    };
    for (const Case c : {Case{2, 4500}, Case{0, 0}, Case{-3, 0}, Case{2147483647, 2147483647}}) {
        const QDBusMessage message = DesktopNotificationMessage(QStringLiteral("Serwer został zatrzymany!"), c.Seconds);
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
