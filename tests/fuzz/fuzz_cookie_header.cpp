// Cookie header values as a client may send them: every input parses, the cookies hold no
// more bytes than the header did, and their names carry no white space at either end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "http/Cookie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tolvex;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    http::CookieList cookies;
    http::ParseCookieHeader(cookies, text);
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < cookies.Count(); ++i) {
        const http::Cookie& cookie = cookies[i];
        bytes += cookie.Name.size() + cookie.Value.size() + cookie.Path.size() + cookie.Domain.size();
        if (!cookie.Name.empty() && (static_cast<unsigned char>(cookie.Name.front()) <= 32 ||
                                     static_cast<unsigned char>(cookie.Name.back()) <= 32)) {
            std::abort();
        }
        if (cookies.FindCookie(0, cookie.Name) > static_cast<int>(i)) {
            std::abort();
        }
        (void)cookie.CookieText();
    }
    if (bytes > size || cookies.Count() > size / 1 + 1) {
        std::abort();
    }
    return 0;
}
