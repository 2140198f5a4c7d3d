#include "platform/DescriptorLimit.h"

#include <sys/resource.h>

namespace tolvex::platform {

std::uint64_t RaiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 1024;  // what Linux gives a process when nobody says otherwise
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // A hard limit the kernel refuses (above nr_open) leaves the soft one as it was.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            return raised.rlim_cur;
        }
    }
    return limit.rlim_cur;
}

}  // namespace tolvex::platform
