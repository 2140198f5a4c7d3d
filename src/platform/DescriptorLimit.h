#pragma once

#include <cstdint>

namespace tolvex::platform {

// Raises the process's soft limit of open descriptors to its hard limit, so that the
// connection cap derived from it is as high as the system allows. Returns the soft limit in
// force afterwards (the old one when raising failed; RLIM_INFINITY as the largest value).
std::uint64_t RaiseDescriptorLimit();

}  // namespace tolvex::platform
