#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace tolvex::http {

// A growable byte queue: appended at the back, consumed from the front. Consuming only moves
// an offset, so reading a request line by line copies nothing twice.
class ByteQueue {
public:
    std::size_t Size() const { return end_ - start_; }
    bool Empty() const { return end_ == start_; }
    const char* Data() const { return storage_.get() + start_; }
    std::string_view View() const { return {Data(), Size()}; }

    void Append(const void* data, std::size_t count);
    // Room for at least count more bytes at the back; Commit says how many were filled.
    char* Reserve(std::size_t count);
    void Commit(std::size_t count) { end_ += count; }
    // Removes the first count bytes. Throws NotEnoughDataInBuffer beyond Size().
    void DropFront(std::size_t count);
    void Clear() { start_ = end_ = 0; }

private:
    std::unique_ptr<char[]> storage_;
    std::size_t capacity_ = 0;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

}  // namespace tolvex::http
