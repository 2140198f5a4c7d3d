#pragma once

#include <QTimer>
#include <functional>

namespace tolvex::ui {

// The clock of an animation: ticks while started. The program uses a timer; a test ticks by
// hand, so a four-second slide takes no four seconds.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;

    std::function<void()> OnTick;
};

class TimerTickSource final : public TickSource {
public:
    explicit TimerTickSource(int milliseconds);
    void Start() override { timer_.start(); }
    void Stop() override { timer_.stop(); }
    bool Active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace tolvex::ui
