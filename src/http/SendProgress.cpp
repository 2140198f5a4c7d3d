/*
 * Tracks whether a send is still moving: Start records the acknowledged-byte count and a start
 * time, and each Moving call compares a fresh count (or, without one, the took flag) and restarts
 * the stall clock on any change.
 */
#include "http/SendProgress.h"

#include "platform/SocketAcknowledged.h"

namespace tolvex::http {

void SendProgress::Start(int socketId, int stallMs) {
    socketId_ = socketId;
    stallMs_ = stallMs;
    acknowledged_ = platform::SocketBytesAcknowledged(socketId);
    lastProgress_ = std::chrono::steady_clock::now();
}

bool SendProgress::Moving(bool took) {
    if (stallMs_ <= 0) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    bool progressed = took;
    // A count of -1 from Start means the socket gives none, so took alone decides.
    if (acknowledged_ >= 0) {
        const std::int64_t acknowledged = platform::SocketBytesAcknowledged(socketId_);
        progressed = acknowledged != acknowledged_;
        acknowledged_ = acknowledged;
    }
    if (progressed) {
        lastProgress_ = now;
        return true;
    }
    return now - lastProgress_ < std::chrono::milliseconds(stallMs_);
}

}  // namespace tolvex::http
