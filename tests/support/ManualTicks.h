#pragma once

#include "ui/TickSource.h"

namespace tolvex::testing {

// An animation clock the test turns by hand.
class ManualTicks final : public ui::TickSource {
public:
    void Start() override { active_ = true; }
    void Stop() override { active_ = false; }
    bool Active() const override { return active_; }

    // Up to count ticks, fewer when the clock stops on the way; says how many were given.
    int Tick(int count = 1) {
        int given = 0;
        while (given < count && active_ && OnTick) {
            ++given;
            OnTick();
        }
        return given;
    }

private:
    bool active_ = false;
};

}  // namespace tolvex::testing
