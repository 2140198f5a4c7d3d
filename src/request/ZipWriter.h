#pragma once

#include <sys/types.h>

#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

struct archive;

namespace tolvex::http {
class StreamSink;
}  // namespace tolvex::http

namespace tolvex::request {

// A ZIP archive written into a stream as it is made, by libarchive: entries stored without
// compression (the sizes are known up front, and the bytes leave as fast as they are read),
// names in UTF-8 with the UTF-8 flag, each entry's CRC and sizes in a data descriptor after
// its bytes, ZIP64 wherever a size, an offset or the count of entries needs it. Nothing is
// held but the central directory (about 100 bytes per entry) and one read block.
class ZipWriter {
public:
    explicit ZipWriter(http::StreamSink& sink);
    // An archive left unfinished (an exception on its way) is abandoned: nothing more of it
    // reaches the sink, least of all a central directory that would call it whole.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A folder entry; path is relative, "/"-separated, without a trailing "/".
    void AddFolder(std::string_view path, std::int64_t modifiedTime);
    // The first size bytes of the open file fd. Throws when the file ends before them (it
    // shrank on the way) or cannot be read: the entry could only be a broken one.
    void AddFile(std::string_view path, std::int64_t modifiedTime, int fd, std::int64_t size);
    // The central directory: the archive is whole.
    void Finish();

private:
    static ssize_t Deliver(struct archive* archive, void* self, const void* bytes, std::size_t count);
    // Throws for a status worse than a warning: what the sink threw, else libarchive's error.
    void Check(int status);

    http::StreamSink& sink_;
    struct archive* archive_;
    std::exception_ptr sinkFailure_;
    bool abandoned_ = false;
    bool finished_ = false;
    std::vector<char> block_;
};

}  // namespace tolvex::request
