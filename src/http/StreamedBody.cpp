/*
 * Reads a request body on demand, either a fixed count of bytes or the chunked coding. Read drives
 * everything: for a chunked body it calls NextChunk whenever the current chunk is used up.
 * NextChunk parses the hex size line and, at a zero size, reads trailer lines up to an empty one.
 * Bytes are copied straight out of the connection's InputBuffer, which Receive refills when it is
 * empty. Receive and Line both turn a silence longer than idleMs into RequestLimitExceeded, after
 * CheckDisconnect has had the chance to raise for a gone peer. left_ counts down either the whole
 * body or the current chunk, and once finished_ is set every Read returns 0.
 */
#include "http/StreamedBody.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "http/Connection.h"
#include "http/Error.h"
#include "platform/AsciiText.h"

namespace tolvex::http {

namespace {

// A chunk line (size and extensions) or a trailer line longer than this is no honest client's.
constexpr std::size_t kMaxChunkLine = 4096;
// The trailer lines of a chunked body together.
constexpr std::size_t kMaxTrailer = 64 * 1024;

}  // namespace

StreamedBody::StreamedBody(Connection& connection, std::int64_t length, int idleMs)
    : connection_(connection), declared_(length), idleMs_(idleMs), left_(length < 0 ? 0 : length) {
    finished_ = length == 0;
}

void StreamedBody::Receive() {
    if (connection_.ReceiveChunk(Connection::WhenPeerGone::Raise, idleMs_) == 0) {
        connection_.CheckDisconnect(Connection::WhenPeerGone::Raise);
        throw RequestLimitExceeded("Read timed out.");
    }
}

std::string StreamedBody::Line() {
    std::string line = connection_.ReadLine({}, idleMs_, kMaxChunkLine);
    if (connection_.LastReadTimedOut) {
        connection_.CheckDisconnect(Connection::WhenPeerGone::Raise);
        throw RequestLimitExceeded("Read timed out.");
    }
    return line;
}

void StreamedBody::NextChunk() {
    // From the second call on, the first line read is the end of the previous chunk's data. It
    // must be empty, or the data was longer than its size said.
    if (chunkSeen_ && !Line().empty()) {
        throw RequestLimitExceeded("Bad chunked body.");  // a chunk's data runs past its size
    }
    chunkSeen_ = true;
    const std::string line = Line();
    // Extensions after ';' are dropped, so "1a;name=x" gives size "1a", which parses to 26.
    const std::string_view size = platform::TrimText(std::string_view(line).substr(0, line.find(';')));
    std::int64_t value = 0;
    for (char c : size) {
        const int digit = platform::DigitValue(c, 16);
        // The bound is checked before multiplying by 16, so the value can never leave int64 range.
        if (digit < 0 || value > (std::numeric_limits<std::int64_t>::max() >> 4)) {
            throw RequestLimitExceeded("Bad chunked body.");
        }
        value = value * 16 + digit;
    }
    if (size.empty()) {
        throw RequestLimitExceeded("Bad chunked body.");
    }
    left_ = value;
    if (value > 0) {
        return;
    }
    // the last chunk: trailer lines up to an empty one
    std::size_t trailer = 0;
    for (std::string field = Line(); !field.empty(); field = Line()) {
        // The 2 counts the line's CRLF against kMaxTrailer.
        trailer += field.size() + 2;
        if (trailer > kMaxTrailer) {
            throw RequestLimitExceeded("Request too large.");
        }
    }
    finished_ = true;
}

std::size_t StreamedBody::Read(char* target, std::size_t count) {
    if (count == 0) {
        return 0;
    }
    while (!finished_ && left_ == 0) {
        NextChunk();
    }
    if (finished_) {
        return 0;
    }
    if (connection_.InputBuffer.Empty()) {
        Receive();
    }
    // This copies the least of what is left, what was asked and what is buffered: with left_ 10,
    // count 4096 and 3 buffered bytes, 3 are copied.
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::int64_t>({left_, static_cast<std::int64_t>(count),
                                static_cast<std::int64_t>(connection_.InputBuffer.Size())}));
    std::memcpy(target, connection_.InputBuffer.Data(), n);
    connection_.InputBuffer.DropFront(n);
    left_ -= static_cast<std::int64_t>(n);
    // Only a counted body ends here; a chunked one ends at its zero-size chunk.
    if (declared_ >= 0 && left_ == 0) {
        finished_ = true;
    }
    return n;
}

}  // namespace tolvex::http
