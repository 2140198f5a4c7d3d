#include "ui/TickSource.h"

namespace tolvex::ui {

TimerTickSource::TimerTickSource(int milliseconds) {
    timer_.setInterval(milliseconds);
    // A coarse timer may fire up to 5 % late, which a 10 ms step would show as judder.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (OnTick) {
            OnTick();
        }
    });
}

}  // namespace tolvex::ui
