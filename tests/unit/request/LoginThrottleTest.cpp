#include "request/LoginThrottle.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvex::request {
namespace {

using std::chrono::seconds;

class LoginThrottleTest : public ::testing::Test {
protected:
    std::chrono::steady_clock::time_point now_ = std::chrono::steady_clock::time_point{} + std::chrono::hours(5);
    LoginThrottle::Clock clock_ = [this] { return now_; };
};

// Refusals spread over time: held back only while ten of them lie within ten minutes, and
// for as long as the oldest of those ten needs to leave the window.
TEST_F(LoginThrottleTest, TenRefusalsWithinTheWindow) {
    struct Case {
        const char* Name;
        int Gap;           // seconds between two refusals
        int Count;         // refusals
        int Later;         // seconds after the last one
        int SecondsBlocked;
    };
    const Case cases[] = {
        {"nine at once", 0, 9, 0, 0},
        {"ten at once", 0, 10, 0, 600},
        {"ten at once, a moment later", 0, 10, 1, 599},
        {"ten at once, just before the end", 0, 10, 599, 1},
        {"ten at once, window passed", 0, 10, 600, 0},
        {"ten in nine minutes", 60, 10, 0, 60},
        {"ten in ten minutes", 66, 10, 6, 0},
        {"twenty a minute apart: the last ten count", 60, 20, 0, 60},
        {"thirty every 20 s", 20, 30, 30, 390},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LoginThrottle throttle(clock_);
        for (int k = 0; k < c.Count; ++k) {
            if (k > 0) {
                now_ += seconds(c.Gap);
            }
            throttle.Refused("198.51.100.1");
        }
        now_ += seconds(c.Later);
        EXPECT_EQ(throttle.SecondsBlocked("198.51.100.1"), c.SecondsBlocked);
        EXPECT_EQ(throttle.SecondsBlocked("198.51.100.2"), 0);
    }
}

TEST_F(LoginThrottleTest, AcceptedClearsTheCount) {
    LoginThrottle throttle(clock_);
    for (int k = 0; k < 10; ++k)
        throttle.Refused("::ffff:198.51.100.1");
    EXPECT_EQ(throttle.SecondsBlocked("198.51.100.1"), 600);  // the same address written as IPv6
    throttle.Accepted("198.51.100.1");
    EXPECT_EQ(throttle.SecondsBlocked("198.51.100.1"), 0);
    EXPECT_EQ(throttle.GroupCount(), 0u);
}

// An attacker with endless addresses fills the table to its cap and no further; those refused
// longest ago leave first, those refused again stay.
TEST_F(LoginThrottleTest, TableIsCappedOldestRefusalLeavesFirst) {
    LoginThrottle throttle(clock_, 100);
    for (int k = 0; k < 10; ++k)
        throttle.Refused("2001:db8:aaaa:1::1");
    for (int k = 0; k < 10000; ++k) {
        now_ += std::chrono::milliseconds(1);
        throttle.Refused("2001:db8:" + std::to_string(k / 65536) + ":" + std::to_string(k % 65536) + "::1");
        if (k % 50 == 0) {
            throttle.Refused("10.0.0.1");
        }
        ASSERT_LE(throttle.GroupCount(), 100u);
    }
    EXPECT_EQ(throttle.GroupCount(), 100u);
    EXPECT_EQ(throttle.SecondsBlocked("2001:db8:aaaa:1::1"), 0);  // pushed out
    for (int k = 0; k < 9; ++k)
        throttle.Refused("10.0.0.1");
    EXPECT_GT(throttle.SecondsBlocked("10.0.0.1"), 0);  // kept while refused again and again
}

}  // namespace
}  // namespace tolvex::request
