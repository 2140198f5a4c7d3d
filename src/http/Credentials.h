#pragma once

#include <string>
#include <string_view>

namespace tolvex {

struct TIdCredentials {
    bool HasAuthorization = false;  // the Authorization value was not empty
    std::string LoginName;          // decoded text before the first ":" (all of it without one)
    std::string LoginPassword;      // decoded text after the first ":"
};

// An Authorization header value: the scheme up to the first blank must be "Basic" (any letter
// case), the rest (untrimmed) is Base64 of "name:password". An empty value gives no
// credentials. Throws EIdHTTPUnsupportedAuthorisationScheme "Unsupported authorization scheme."
// for another scheme and EIdTableNotFound "Coding table entry not found." for bad Base64.
TIdCredentials ParseAuthorization(std::string_view authorization);

}  // namespace tolvex
