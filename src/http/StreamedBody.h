#pragma once

#include <cstdint>
#include <string>

#include "http/RequestBody.h"

namespace tolvex::http {

class Connection;

// A request body read from its connection as the handler asks (see RequestBody): counted by
// Content-Length, or the chunked coding with its chunk lines and trailer lines bounded in
// length.
class StreamedBody : public RequestBody {
public:
    // length: what Content-Length said; -1: chunked. idleMs: the longest silence of the client.
    StreamedBody(Connection& connection, std::int64_t length, int idleMs);

    std::size_t Read(char* target, std::size_t count) override;
    std::int64_t DeclaredLength() const override { return declared_; }
    bool Finished() const override { return finished_; }

private:
    // Input arrives; throws when it does not in time or the client has gone.
    void Receive();
    // A line of the chunked coding, without its end.
    std::string Line();
    // The size of the next chunk; at the last one the trailer is read and the body ends.
    void NextChunk();

    Connection& connection_;
    const std::int64_t declared_;
    const int idleMs_;
    std::int64_t left_;  // of the body, or of the chunk being read
    bool chunkSeen_ = false;
    bool finished_ = false;
};

}  // namespace tolvex::http
