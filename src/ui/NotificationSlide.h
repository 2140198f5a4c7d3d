#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>

class QPropertyAnimation;
class QWidget;

namespace tolvex::ui {

// How a notification moves: in from just outside the right edge of its area, a rest of the
// configured seconds, and out the same way; only the left edge moves, 2 pixels per 10 ms.
// The whole way is one animation of the window's position, so a test can seek it.
class NotificationSlide final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMillisecondsPerPixel = 5;

    // startLeft: just outside the right edge; restLeft: the resting place; seconds of 0 or
    // less: it rests until closed.
    NotificationSlide(QWidget* window, int startLeft, int restLeft, int top, std::int32_t seconds);

    // The window is shown: it slides in, rests and, unless it rests until closed, slides out.
    void Start();
    // The close picture: out from wherever it is, also in the middle of sliding in.
    void SlideOut();

    // The animation under way: the whole way, or the way out after the close picture.
    QPropertyAnimation* Animation() const;
    // Milliseconds of the whole way before it starts moving out (for a rest until closed: never).
    int OutAt() const { return outAt_; }

signals:
    // Slid out: the window closes.
    void Finished();

private:
    QPointer<QWidget> window_;
    const int startLeft_;
    const int top_;
    int outAt_;
    QPropertyAnimation* way_;
    QPropertyAnimation* closeOut_;
};

}  // namespace tolvex::ui
