#pragma once

#include <string>
#include <string_view>

namespace tolvex::platform {

// Folder of the running executable (/proc/self/exe, symbolic links resolved), native UTF-8
// path without trailing "/". "" when it cannot be found.
std::string ExecutableFolder();

// Full path of the running executable, symbolic links resolved; "" when unknown.
std::string ExecutablePath();

// A folder given on the command line made absolute (against the working directory) and
// without trailing "/"; "/" itself becomes "". Symbolic links are kept.
std::string NormalizeFolder(std::string_view nativeFolder);

}  // namespace tolvex::platform
