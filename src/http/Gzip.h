#pragma once

#include <string>
#include <string_view>

namespace tolvex::http {

// The bytes as one gzip member (zlib's deflate, default level). Throws std::runtime_error
// "Cannot compress: <zlib's message>" when zlib fails (it only does for want of memory).
std::string GzipCompress(std::string_view bytes);

}  // namespace tolvex::http
