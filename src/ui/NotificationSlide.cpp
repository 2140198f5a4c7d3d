/*
 * Moves a notification window along one row. The constructor builds a single position animation
 * that carries the window in, holds it and, for a positive rest, carries it out. A second
 * animation, armed by SlideOut from the current position, takes it out early. Either ending emits
 * Finished, which the owner ties to closing the window.
 */
#include "ui/NotificationSlide.h"

#include <QPropertyAnimation>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace tolvex::ui {
namespace {

int SlideMilliseconds(int pixels) { return std::max(0, pixels) * NotificationSlide::kMillisecondsPerPixel; }

}  // namespace

NotificationSlide::NotificationSlide(QWidget* window, int startLeft, int restLeft, int top, std::int32_t seconds)
    : QObject(window),
      window_(window),
      startLeft_(startLeft),
      top_(top),
      outAt_(std::numeric_limits<int>::max()),
      way_(new QPropertyAnimation(window, "pos", this)),
      closeOut_(new QPropertyAnimation(window, "pos", this)) {
    const QPoint outside(startLeft, top);
    const QPoint resting(restLeft, top);
    // For a 240-pixel popup placed 11 pixels from the right edge, startLeft - restLeft = 252, so
    // slide = 1260 ms.
    const int slide = SlideMilliseconds(startLeft - restLeft);
    way_->setStartValue(outside);
    if (seconds > 0) {
        // A rest longer than an animation can count (about 24 days) is as good as for ever.
        const std::int64_t longest = std::numeric_limits<int>::max() - 2 * slide;
        const int rest = static_cast<int>(std::min<std::int64_t>(std::int64_t{seconds} * 1000, longest));
        const int whole = 2 * slide + rest;
        outAt_ = slide + rest;
        way_->setDuration(whole);
        // With slide 1260 and 5 seconds, whole is 7520 and the window rests from 1260 to 6260 ms,
        // then moves back out.
        way_->setKeyValueAt(static_cast<double>(slide) / whole, resting);
        way_->setKeyValueAt(static_cast<double>(outAt_) / whole, resting);
        way_->setEndValue(outside);
        connect(way_, &QAbstractAnimation::finished, this, &NotificationSlide::Finished);
    } else {
        // There is no way back here: the window slides in and stays until SlideOut closes it.
        way_->setDuration(slide);
        way_->setEndValue(resting);
    }
    closeOut_->setEndValue(outside);
    connect(closeOut_, &QAbstractAnimation::finished, this, &NotificationSlide::Finished);
    window->move(outside);
}

void NotificationSlide::Start() {
    // It starts only once. A finished way has currentTime at its duration, not 0, so a second show
    // does not replay it.
    if (way_->state() == QAbstractAnimation::Stopped && closeOut_->state() == QAbstractAnimation::Stopped &&
        way_->currentTime() == 0) {
        way_->start();
    }
}

void NotificationSlide::SlideOut() {
    if (window_.isNull() || closeOut_->state() == QAbstractAnimation::Running) {
        return;
    }
    way_->stop();
    closeOut_->setStartValue(window_->pos());
    // The duration follows the distance left, so the way out keeps the same 5 ms per pixel as the
    // way in.
    closeOut_->setDuration(SlideMilliseconds(startLeft_ - window_->x()));
    closeOut_->start();
}

QPropertyAnimation* NotificationSlide::Animation() const {
    // Once the way out has started it stays the answer, also after it has finished.
    return closeOut_->state() != QAbstractAnimation::Stopped || closeOut_->currentTime() > 0 ? closeOut_ : way_;
}

}  // namespace tolvex::ui
