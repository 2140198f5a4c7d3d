#include "http/Credentials.h"

#include "http/Base64.h"
#include "http/Error.h"
#include "platform/AsciiText.h"

namespace tolvex::http {

Credentials ParseAuthorization(std::string_view authorization) {
    Credentials credentials;
    credentials.HasAuthorization = !authorization.empty();
    if (!credentials.HasAuthorization) {
        return credentials;
    }
    std::size_t blank = authorization.find(' ');
    std::string_view scheme = authorization.substr(0, blank);
    std::string_view rest;
    if (blank != std::string_view::npos) {
        // clients and proxies differ in how many blanks they put after the scheme
        const std::size_t token = authorization.find_first_not_of(' ', blank);
        rest = token == std::string_view::npos ? std::string_view() : authorization.substr(token);
    }
    // A browser that offers another scheme, or a token we cannot read, is simply not logged
    // in: a protected folder asks it for Basic credentials, an open one serves it.
    if (!platform::SameTextIgnoringCase(scheme, "Basic")) {
        return credentials;
    }
    std::string decoded;
    try {
        decoded = DecodeBasicCredentials(rest);
    } catch (const CodingTableEntryNotFound&) {
        return credentials;
    }
    std::size_t colon = decoded.find(':');
    if (colon == std::string::npos) {
        credentials.LoginName = std::move(decoded);
    } else {
        credentials.LoginName = decoded.substr(0, colon);
        credentials.LoginPassword = decoded.substr(colon + 1);
    }
    return credentials;
}

}  // namespace tolvex::http
