#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace tolvex::testing {

// main() of a UI test program: an offscreen QApplication around the tests.
inline int RunQtTests(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Runs the event loop until done() holds or the time is up; says whether it held.
inline bool SpinUntil(const std::function<bool()>& done, int limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        QEventLoop pause;
        QTimer::singleShot(5, &pause, &QEventLoop::quit);
        pause.exec();
        // Windows closed with WA_DeleteOnClose go now, not only when a top-level loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

struct SeenBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

inline QMessageBox* VisibleBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// Waits for a message box, answers it with "OK" and tells what it said; nullopt when none
// came in time.
inline std::optional<SeenBox> AnswerBox(int limitMs = 10000) {
    if (!SpinUntil([] { return VisibleBox() != nullptr; }, limitMs)) {
        return std::nullopt;
    }
    QMessageBox* box = VisibleBox();
    SeenBox seen{box->windowTitle(), box->text(), box->icon()};
    box->button(QMessageBox::Ok)->click();
    SpinUntil([] { return VisibleBox() == nullptr; }, 2000);
    return seen;
}

}  // namespace tolvex::testing
