/*
 * Decompresses a single gzip member held in memory, so tests can check compressed output.
 */
#pragma once

#include <zlib.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvex::testing {

// The bytes of one gzip member; throws when they are not one.
inline std::string Gunzip(std::string_view gzipped) {
    z_stream stream{};
    // zlib reads window bits 15 plus 16 as the largest window with gzip header and trailer
    // decoding.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) throw std::runtime_error("inflateInit2");
    std::string out;
    char chunk[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzipped.data()));
    stream.avail_in = static_cast<uInt>(gzipped.size());
    int code = Z_OK;
    while (code == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        code = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    // Input cut short stops before Z_STREAM_END; bytes after the member's end leave avail_in above
    // zero.
    if (code != Z_STREAM_END || stream.avail_in != 0) throw std::runtime_error("not one gzip member");
    return out;
}

}  // namespace tolvex::testing
