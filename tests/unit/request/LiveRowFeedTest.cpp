/*
 * Checks that LiveRowFeed passes an offered row to the listener only between Connect and
 * Disconnect. Rows offered before or after are simply dropped. With four threads offering at once,
 * no listener call may begin after Disconnect has returned.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "request/LiveRowFeed.h"

namespace tolvex::request {
namespace {

TEST(LiveRowFeedTest, RowsReachOnlyAConnectedListener) {
    LiveRowFeed feed;
    std::vector<std::string> rows;
    feed.Offer("before");
    EXPECT_FALSE(feed.Listening());
    feed.Connect([&rows](std::string row) { rows.push_back(std::move(row)); });
    EXPECT_TRUE(feed.Listening());
    feed.Offer("1.2.3.4|01-01-2026 10:00|/|");
    feed.Disconnect();
    feed.Offer("after");
    EXPECT_EQ(rows, std::vector<std::string>{"1.2.3.4|01-01-2026 10:00|/|"});
}

TEST(LiveRowFeedTest, NoCallOnceDisconnectHasReturned) {
    LiveRowFeed feed;
    std::atomic<bool> disconnected{false};
    std::atomic<int> lateCalls{0};
    std::atomic<int> calls{0};
    feed.Connect([&](std::string) {
        if (disconnected.load()) ++lateCalls;
        ++calls;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&feed] {
            for (int i = 0; i < 2000; ++i)
                feed.Offer("row");
        });
    }
    // Waiting for 100 delivered rows makes sure Disconnect runs while Offer calls are still in
    // flight.
    while (calls.load() < 100)
        std::this_thread::yield();
    feed.Disconnect();
    // The flag is set only after Disconnect has returned, so any call that sees it started later
    // and counts as late.
    disconnected.store(true);
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(lateCalls.load(), 0);
}

}  // namespace
}  // namespace tolvex::request
