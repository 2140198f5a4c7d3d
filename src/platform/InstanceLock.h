#pragma once

#include <stdexcept>
#include <string>

#include "platform/UniqueFd.h"

namespace tolvex::platform {

// The single-instance guard: an flock on the file "TolvexMirrowind" in a runtime folder.
// The lock lives as long as the object; the system drops it when the process ends in any way.
class RuntimeFolderRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class InstanceLock {
public:
    enum class State {
        Acquired,     // this object holds the lock
        HeldByOther,  // another instance holds it
        Unavailable,  // the lock file could not be opened: the program runs as a single instance
    };

    static constexpr const char* kName = "TolvexMirrowind";

    // $XDG_RUNTIME_DIR when set, else a folder of this user's own in the temp folder
    // ($TMPDIR or /tmp, "tolvex-<uid>", created 0700). Native (UTF-8) path. The temp folder
    // is everybody's: a folder found there that is not this user's own with mode 0700 (made
    // by another user first, or a link) is never used: RuntimeFolderRefused names it.
    static std::string DefaultRuntimeFolder();

    explicit InstanceLock(const std::string& runtimeFolder = DefaultRuntimeFolder());

    State GetState() const { return state_; }
    bool IsAcquired() const { return state_ == State::Acquired; }

private:
    UniqueFd fd_;
    State state_ = State::Unavailable;
};

}  // namespace tolvex::platform
