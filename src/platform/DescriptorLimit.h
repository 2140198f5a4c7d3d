#pragma once

#include <cstdint>
#include <stdexcept>

namespace tolvex::platform {

// Raises the process's soft limit of open descriptors to its hard limit, so that the
// connection cap derived from it is as high as the system allows. Returns the soft limit in
// force afterwards (the old one when raising failed; RLIM_INFINITY as the largest value).
std::uint64_t RaiseDescriptorLimit();

// An open that failed for want of descriptors (EMFILE, ENFILE): the process or the system is
// out of them for a moment, which says nothing about the thing to open. A server answers it
// as unavailable, never as missing.
class DescriptorsExhausted : public std::runtime_error {
public:
    DescriptorsExhausted() : std::runtime_error("Too many open files.") {}
};

}  // namespace tolvex::platform
