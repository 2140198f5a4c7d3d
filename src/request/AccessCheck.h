#pragma once

#include <string_view>

namespace tolvex::request {

// True when both texts hold the same bytes. The time taken depends on the lengths only, never
// on where the first difference lies, so a client cannot guess a password byte by byte from
// how long refusals take.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

// The folder's Basic check: allowed when the folder has no login (its password is then
// ignored), or when the user name and the password sent both equal the folder's, byte for byte.
bool CheckAccess(std::string_view folderLogin, std::string_view folderPassword, std::string_view loginName,
                 std::string_view loginPassword);

}  // namespace tolvex::request
