/*
 * Exercises SessionList on a clock the fixture sets by hand. NewSession lists a session under an
 * identifier and a client address, and LookupSession finds and renews it. Each way of ending a
 * session must raise OnSessionEnd exactly once per session, even across threads: idle time-out,
 * End, RemoveSession, PurgeSessions, ClearSessions, the list's destructor and a stopping
 * SessionCleanerThread. MakeSessionId is checked for length, alphabet and uniqueness.
 */
#include "http/SessionList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace tolvex::http {
namespace {

using namespace std::chrono_literals;

// A session list on a clock the test moves by hand, counting the end events per session.
class SessionListTest : public ::testing::Test {
protected:
    SessionListTest() {
        // This matches the 600000 ms the tests step over: a session is stale only when it has been
        // idle longer than that.
        list_.TimeOut = 600000;
        list_.Now = [this] { return now_; };
        list_.OnSessionEnd = [this](Session& session) {
            // Locked because the concurrent test raises this event from several threads.
            std::lock_guard<std::mutex> guard(endLock_);
            ++ends_[session.SessionId];
        };
    }

    int Ends(const std::string& id) {
        std::lock_guard<std::mutex> guard(endLock_);
        // Checking count first means asking about a session that never ended does not insert a
        // zero entry.
        return ends_.count(id) ? ends_[id] : 0;
    }

    SessionClock::time_point now_ = SessionClock::time_point(1h);
    std::mutex endLock_;
    std::map<std::string, int> ends_;
    SessionList list_;
};

TEST_F(SessionListTest, ACookieFromTheSameAddressFindsAndRenewsItsSession) {
    std::shared_ptr<Session> session = list_.NewSession("10.0.0.1", "AbCdEfGhIjKlMnO");
    EXPECT_EQ(session->Owner(), &list_);
    now_ += 599s;
    // Lookup ignores the letter case of the identifier and moves LastAccess to now, which restarts
    // the time-out.
    EXPECT_EQ(list_.LookupSession("abcdefghijklmno", "10.0.0.1"), session);
    EXPECT_EQ(session->LastAccess(), now_);
    now_ += 599s;  // within the time-out again, counted from the renewal
    EXPECT_EQ(list_.LookupSession("AbCdEfGhIjKlMnO", ""), session) << "no address: any client";
}

TEST_F(SessionListTest, ACookieFromAnotherAddressFindsNothing) {
    list_.NewSession("10.0.0.1", "id1");
    EXPECT_EQ(list_.LookupSession("id1", "10.0.0.2"), nullptr);
    EXPECT_EQ(list_.LookupSession("id2", "10.0.0.1"), nullptr);
    EXPECT_EQ(list_.Count(), 1U);
}

TEST_F(SessionListTest, AnIdleSessionEndsAfterTheTimeOutExactlyOnce) {
    std::shared_ptr<Session> session = list_.NewSession("10.0.0.1", "old");
    list_.NewSession("10.0.0.1", "other");
    now_ += 600000ms;
    // A session idle for exactly 600000 ms is not yet beyond the time-out, so it is found and
    // renewed at this moment.
    EXPECT_EQ(list_.LookupSession("old", "10.0.0.1"), session) << "stale only beyond the time-out";
    now_ += 600001ms;
    // The clock is now 600001 ms past that renewal, so the session is stale; the lookup also ends
    // "other", which has been idle since it was created.
    EXPECT_EQ(list_.LookupSession("old", "10.0.0.1"), nullptr);
    EXPECT_EQ(Ends("old"), 1);
    EXPECT_EQ(Ends("other"), 1) << "stale sessions met on the way end as well";
    EXPECT_EQ(list_.Count(), 0U);

    // The request that still holds it may go on using it; nothing ends it a second time.
    EXPECT_EQ(session->Owner(), nullptr);
    // The shared_ptr keeps the ended session's object alive, so writing to it is still allowed.
    session->Values.push_back("still usable");
    session->End();
    list_.PurgeSessions(true);
    list_.ClearSessions();
    EXPECT_EQ(Ends("old"), 1);
}

TEST_F(SessionListTest, PurgeEndsStaleSessionsOrAll) {
    list_.NewSession("a", "s1");
    now_ += 300s;
    list_.NewSession("a", "s2");
    now_ += 301s;
    // At 601 s, s1 is 1 s past the time-out, while s2 was made 301 s ago and is not. Passing true
    // then ends every session regardless of age.
    list_.PurgeSessions(false);
    EXPECT_EQ(Ends("s1"), 1);
    EXPECT_EQ(Ends("s2"), 0);
    EXPECT_EQ(list_.Count(), 1U);
    list_.PurgeSessions(true);
    EXPECT_EQ(Ends("s2"), 1);
    EXPECT_EQ(list_.Count(), 0U);
}

TEST_F(SessionListTest, EveryWayOfEndingRaisesTheEventOnce) {
    auto ended = list_.NewSession("a", "by-end");
    auto removed = list_.NewSession("a", "by-remove");
    list_.NewSession("a", "by-clear");
    ended->End();
    EXPECT_TRUE(list_.RemoveSession(*removed));
    EXPECT_FALSE(list_.RemoveSession(*removed));
    ended->End();
    list_.ClearSessions();
    list_.ClearSessions();
    EXPECT_EQ(Ends("by-end"), 1);
    EXPECT_EQ(Ends("by-remove"), 1);
    EXPECT_EQ(Ends("by-clear"), 1);
}

TEST_F(SessionListTest, DestroyingTheListEndsItsSessions) {
    int ended = 0;
    {
        SessionList list;
        list.OnSessionEnd = [&ended](Session&) { ++ended; };
        list.NewSession("a", "x");
        list.NewSession("a", "y");
    }
    EXPECT_EQ(ended, 2);
}

TEST_F(SessionListTest, StartEventSeesTheSessionBeforeItIsListed) {
    std::size_t listedAtStart = 99;
    std::string startedId;
    list_.OnSessionStart = [&](Session& session) {
        // Count is called from inside the event, which shows the start event runs before insertion
        // and does not block Count.
        listedAtStart = list_.Count();
        startedId = session.SessionId;
    };
    list_.NewSession("a", "new");
    EXPECT_EQ(listedAtStart, 0U);
    EXPECT_EQ(startedId, "new");
    EXPECT_EQ(list_.Count(), 1U);
}

TEST_F(SessionListTest, ConcurrentEndingsStillRaiseOneEventPerSession) {
    std::vector<std::shared_ptr<Session>> sessions;
    for (int i = 0; i < 200; ++i) {
        sessions.push_back(list_.NewSession("a", "s" + std::to_string(i)));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Because 7 and 200 share no factor, each thread visits all 200 sessions once, in
                // its own order; for example, thread 1 starts at 13.
                auto& session = sessions[static_cast<std::size_t>((i * 7 + t * 13) % 200)];
                if (t % 2 == 0) {
                    session->End();
                } else {
                    list_.LookupSession(session->SessionId, "a");
                    // Thread 1 purges only stale sessions, and there are none because the clock
                    // stands still. Thread 3 ends every session, racing the End calls of the other
                    // threads.
                    list_.PurgeSessions(t == 3);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Ends whatever the threads left behind, so every session should have ended exactly once.
    list_.ClearSessions();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(Ends("s" + std::to_string(i)), 1) << i;
    }
}

TEST(SessionCleaner, EndsEverySessionWhenItStops) {
    auto list = std::make_shared<SessionList>();
    list->TimeOut = 600000;
    std::atomic<int> ended{0};
    // Atomic because the event may come from the cleaner's thread rather than this one.
    list->OnSessionEnd = [&ended](Session&) { ++ended; };
    list->NewSession("a", "1");
    list->NewSession("b", "2");
    {
        SessionCleanerThread cleaner(list);
        cleaner.HaltAndWait();
    }
    EXPECT_EQ(ended.load(), 2);
    EXPECT_EQ(list->Count(), 0U);
}

TEST(MakeSessionId, FifteenCharactersFromTheSixtyOneCandidates) {
    // The candidates are 26 lower-case letters, 26 upper-case letters and the digits 1 to 9: 61 in
    // all, with no zero.
    const std::string candidates = "qwertzuiopasdfghjklyxcvbnmQWERTZUIOPASDFGHJKLYXCVBNM123456789";
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        std::string id = MakeSessionId();
        ASSERT_EQ(id.size(), 15U);
        // npos means every character of the identifier is one of the candidates.
        EXPECT_EQ(id.find_first_not_of(candidates), std::string::npos) << id;
        seen.insert(id);
    }
    // Made within the same moment, identifiers still differ: two clients never share a session.
    EXPECT_EQ(seen.size(), 2000U);
}

}  // namespace
}  // namespace tolvex::http
