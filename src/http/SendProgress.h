#pragma once

#include <chrono>
#include <cstdint>

namespace tolvex::http {

// Whether the client of a connection still takes what is sent: counted on the bytes it
// acknowledged, never on what the kernel took into its send buffer (which keeps growing for a
// client that reads nothing). Where the socket cannot say (not TCP), bytes the kernel took
// count instead. A write asks Moving after every step and every wait that ran out.
class SendProgress {
public:
    // stallMs: how long a client may take nothing; 0 or less: for ever.
    void Start(int socketId, int stallMs);
    // took: the kernel took bytes in the step just made. False once the client has taken
    // nothing for the stall time.
    bool Moving(bool took);

private:
    int socketId_ = -1;
    int stallMs_ = 0;
    std::int64_t acknowledged_ = -1;
    std::chrono::steady_clock::time_point lastProgress_;
};

}  // namespace tolvex::http
