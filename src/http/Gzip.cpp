#include "http/Gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace tolvex::http {
namespace {

[[noreturn]] void ThrowZlibError(const z_stream& stream, int code) {
    throw std::runtime_error(std::string("Cannot compress: ") + (stream.msg != nullptr ? stream.msg : zError(code)));
}

}  // namespace

std::string GzipCompress(std::string_view bytes) {
    z_stream stream{};
    // 15 + 16: a window of 32 KiB with the gzip header and trailer around the deflate data
    int code = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    if (code != Z_OK) {
        ThrowZlibError(stream, code);
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    code = deflate(&stream, Z_FINISH);
    if (code != Z_STREAM_END) {
        deflateEnd(&stream);
        ThrowZlibError(stream, code);
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace tolvex::http
