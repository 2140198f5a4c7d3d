/*
 * Checks a folder's Basic login against the name and password a client sent, comparing bytes in a
 * time that depends only on their lengths.
 */
#include "request/AccessCheck.h"

#include <algorithm>

namespace tolvex::request {

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
    // A length mismatch is recorded up front, so the zero padding below cannot make "a" followed
    // by a zero byte equal "a": difference is already 1 before the loop.
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        difference |= x ^ y;
    }
    return difference == 0;
}

bool CheckAccess(std::string_view folderLogin, std::string_view folderPassword, std::string_view loginName,
                 std::string_view loginPassword) {
    if (folderLogin.empty()) {
        return true;
    }
    // both compared every time: which of the two was wrong does not show in the timing
    const bool nameMatches = ConstantTimeEquals(loginName, folderLogin);
    const bool passwordMatches = ConstantTimeEquals(loginPassword, folderPassword);
    return nameMatches & passwordMatches;
}

}  // namespace tolvex::request
