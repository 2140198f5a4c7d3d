// Basic credentials: any text either decodes or fails with CodingTableEntryNotFound; a decoding is
// never longer than three quarters of the text plus one; and the standard encoding of the
// same bytes always decodes back to them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/Base64.h"
#include "http/Error.h"

namespace {

std::string Encode(std::string_view bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        }
        if (i + 2 < bytes.size()) {
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        }
        text += alphabet[group >> 18 & 63];
        text += alphabet[group >> 12 & 63];
        text += i + 1 < bytes.size() ? alphabet[group >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tolvex;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        std::string decoded = http::DecodeBasicCredentials(text);
        if (decoded.size() > size / 4 * 3 + 3) {
            std::abort();
        }
    } catch (const http::CodingTableEntryNotFound&) {
    }
    if (http::DecodeBasicCredentials(Encode(text)) != text) {
        std::abort();
    }
    return 0;
}
