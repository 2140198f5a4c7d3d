#pragma once

#include <string>
#include <string_view>

namespace tolvex::http {

struct Credentials {
    bool HasAuthorization = false;  // the Authorization value was not empty
    std::string LoginName;          // decoded text before the first ":" (all of it without one)
    std::string LoginPassword;      // decoded text after the first ":"
};

// An Authorization header value: the scheme up to the first blank must be "Basic" (any letter
// case), and after one or more blanks the rest (untrimmed) is Base64 of "name:password". Another scheme, or a rest that is
// not Base64 (a trailing blank included), gives no login name or password, as does an empty
// value; HasAuthorization still tells that a value was sent.
Credentials ParseAuthorization(std::string_view authorization);

}  // namespace tolvex::http
