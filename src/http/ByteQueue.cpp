/*
 * Implements a byte buffer whose live bytes sit between start_ and end_ in one heap block. Reserve
 * makes room at the back in one of three ways: writing in place, sliding the live bytes to the
 * front, or moving them into a larger block. Append and DropFront build on Reserve and the two
 * offsets.
 */
#include "http/ByteQueue.h"

#include <cstring>

#include "http/Error.h"

namespace tolvex::http {

void ByteQueue::Append(const void* data, std::size_t count) {
    if (count == 0) {
        return;
    }
    std::memcpy(Reserve(count), data, count);
    Commit(count);
}

char* ByteQueue::Reserve(std::size_t count) {
    if (capacity_ - end_ >= count) {
        return storage_.get() + end_;
    }
    std::size_t size = Size();
    // Sliding is chosen when the free space at both ends together is enough, and start_ > 0
    // ensures there is front space to reclaim. With capacity 4096, start 3000 and end 4000, asking
    // for 500 moves 1000 bytes to offset 0.
    if (capacity_ - size >= count && start_ > 0) {
        std::memmove(storage_.get(), Data(), size);
    } else {
        std::size_t capacity = capacity_ == 0 ? 4096 : capacity_;
        // Capacity doubles from 4096 until the free room fits, so asking an empty queue for 10000
        // bytes allocates 16384.
        while (capacity - size < count) {
            capacity *= 2;
        }
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        if (size > 0) {
            std::memcpy(grown.get(), Data(), size);
        }
        storage_ = std::move(grown);
        capacity_ = capacity;
    }
    start_ = 0;
    end_ = size;
    return storage_.get() + end_;
}

void ByteQueue::DropFront(std::size_t count) {
    if (count > Size()) {
        throw NotEnoughDataInBuffer();
    }
    start_ += count;
    // An emptied queue rewinds to offset 0, so later appends reuse the block from its start
    // without a memmove.
    if (start_ == end_) {
        start_ = end_ = 0;
    }
}

}  // namespace tolvex::http
