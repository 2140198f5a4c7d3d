#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvex::http {

// A body whose length is known before its first byte and whose bytes can be made at any
// offset, so that it is sent in pieces as the client takes them and a Range of it is answered
// like a file's.
class BodySource {
public:
    virtual ~BodySource() = default;
    virtual std::uint64_t Size() const = 0;
    // Copies up to count bytes from offset into target and returns how many (fewer only at
    // the end). Throws when the body cannot be made (a file shrank): the connection then ends
    // without the rest, so a client never takes a broken body for a whole one.
    virtual std::size_t ReadAt(std::uint64_t offset, char* target, std::size_t count) = 0;
};

}  // namespace tolvex::http
