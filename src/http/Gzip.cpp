/*
 * Wraps a zlib deflate stream that writes gzip framing behind a hidden State. The constructor
 * initialises it, and each Compress call feeds one piece and appends the output so far. The call
 * with last set finishes the member. The destructor frees zlib's state, and GzipCompress does all
 * of this in one call.
 */
#include "http/Gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace tolvex::http {
namespace {

[[noreturn]] void ThrowZlibError(const z_stream& stream, int code) {
    throw std::runtime_error(std::string("Cannot compress: ") + (stream.msg != nullptr ? stream.msg : zError(code)));
}

}  // namespace

struct GzipStream::State {
    z_stream stream{};
};

GzipStream::GzipStream() : state_(std::make_unique<State>()) {
    // 15 + 16: a window of 32 KiB with the gzip header and trailer around the deflate data
    const int code = deflateInit2(&state_->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    if (code != Z_OK) {
        ThrowZlibError(state_->stream, code);
    }
}

GzipStream::~GzipStream() { deflateEnd(&state_->stream); }

void GzipStream::Compress(std::string_view bytes, bool last, std::string& out) {
    z_stream& stream = state_->stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
        const std::size_t before = out.size();
        // deflateBound of the input still pending plus 64 spare bytes sizes the buffer. After
        // deflate, out is shrunk to the bytes actually written.
        const std::size_t room = deflateBound(&stream, stream.avail_in) + 64;
        out.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        stream.avail_out = static_cast<uInt>(room);
        const int code = deflate(&stream, flush);
        out.resize(before + room - stream.avail_out);
        if (code == Z_STREAM_END) {
            return;
        }
        // Z_BUF_ERROR only means no progress could be made in this pass, so it is not treated as a
        // failure.
        if (code != Z_OK && code != Z_BUF_ERROR) {
            ThrowZlibError(stream, code);
        }
        // room left over means deflate took all it could for now
        if (!last && stream.avail_in == 0 && stream.avail_out > 0) {
            return;
        }
    }
}

std::string GzipCompress(std::string_view bytes) {
    GzipStream stream;
    std::string out;
    stream.Compress(bytes, true, out);
    return out;
}

}  // namespace tolvex::http
