#include "app/NotificationSlide.h"

namespace tolvex::app {

NotificationSlide::NotificationSlide(int startLeft, int restLeft, std::int32_t seconds)
    // In 64 bits: a huge number of seconds must not wrap into a short rest.
    : startLeft_(startLeft),
      restLeft_(restLeft),
      holdTicks_(seconds != 0 ? std::int64_t{seconds} * 100 + 3 : 0),
      left_(startLeft) {}

void NotificationSlide::Tick() {
    if (!timerOn_) {
        return;
    }
    if (phase_ == kSlidingIn) {
        if (left_ == restLeft_) {
            // A rest the counting can never reach (negative seconds) is a rest until closed:
            // the timer stops instead of counting for ever.
            if (holdTicks_ >= kFirstRestingPhase) {
                phase_ = kFirstRestingPhase;
            } else {
                timerOn_ = false;
            }
        } else {
            left_ -= kStep;
        }
    }
    if (phase_ >= kFirstRestingPhase) {
        if (phase_ == holdTicks_) {
            phase_ = kSlidingOut;
        } else {
            ++phase_;
        }
    }
    if (phase_ == kSlidingOut) {
        if (left_ == startLeft_) {
            timerOn_ = false;
            finished_ = true;
        } else {
            left_ += kStep;
        }
    }
}

void NotificationSlide::CloseClicked() {
    phase_ = kSlidingOut;
    timerOn_ = true;
}

}  // namespace tolvex::app
