#pragma once

#include <openssl/evp.h>

#include <string>

namespace tolvex::testing {

// The bytes of a base64url text without padding (as JWS writes them), decoded by OpenSSL;
// empty for a text that is not base64.
inline std::string FromBase64Url(std::string text) {
    for (char& c : text) {
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    }
    const std::size_t bytes = text.size() * 3 / 4;
    text.append((4 - text.size() % 4) % 4, '=');
    std::string out(text.size() / 4 * 3, '\0');
    if (EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size())) < 0) {
        return {};
    }
    out.resize(bytes);
    return out;
}

}  // namespace tolvex::testing
