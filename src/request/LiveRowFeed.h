#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace tolvex::request {

// Hands access-log rows from the connection threads to whoever shows them live (the
// connection history window while it is open and loaded). Rows offered while nobody listens
// are dropped. Thread-safe.
class LiveRowFeed {
public:
    // Called on a connection thread with one row (the log line without its line end). It must
    // return quickly and must not wait for the user-interface thread: queue the row over to it.
    using Listener = std::function<void(std::string row)>;

    // Connects the one listener, replacing an earlier one.
    void Connect(Listener listener);
    // Once this returns the listener is never called again, not even by an offer already under
    // way; so a window may disconnect and then go away at once.
    void Disconnect();
    bool Listening() const;

    // Hands the row to the listener when one is connected.
    void Offer(std::string_view row);

private:
    mutable std::mutex mutex_;
    Listener listener_;
};

}  // namespace tolvex::request
