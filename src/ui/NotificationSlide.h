#pragma once

#include <cstdint>

namespace tolvex::app {

// The timetable of a notification: it slides in from just outside the right edge, 2 pixels
// per tick of a 10 ms timer, rests for the configured seconds (counting ticks) and slides out
// the same way. Only the left edge moves. Pure arithmetic, so a test drives the ticks itself.
class NotificationSlide {
public:
    static constexpr int kStep = 2;
    static constexpr int kTickMilliseconds = 10;

    enum Phase : std::int32_t { kSlidingIn = 0, kSlidingOut = 1, kFirstRestingPhase = 3 };

    // startLeft: just outside the right edge (W + 1); restLeft: the resting place (W - 251).
    // Their distance is even, so the 2-pixel steps meet both exactly.
    NotificationSlide(int startLeft, int restLeft, std::int32_t seconds);

    // The window is shown: the timer runs.
    void Show() { timerOn_ = true; }
    // One timer tick (none while the timer is off), three steps in this order: arrive or move
    // in, count the rest, move out or finish.
    void Tick();
    // The close picture: slide out from wherever it is, also in the middle of sliding in.
    void CloseClicked();

    int Left() const { return left_; }
    std::int64_t SlidePhase() const { return phase_; }
    // Phase at which the slide-out begins; 0 = rest until closed by the user.
    std::int64_t HoldTicks() const { return holdTicks_; }
    bool TimerOn() const { return timerOn_; }
    // Slid out: the window closes.
    bool Finished() const { return finished_; }

private:
    const int startLeft_;
    const int restLeft_;
    const std::int64_t holdTicks_;
    int left_;
    std::int64_t phase_ = kSlidingIn;
    bool timerOn_ = false;
    bool finished_ = false;
};

}  // namespace tolvex::app
