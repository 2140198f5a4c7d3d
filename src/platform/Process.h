#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tolvex::platform {

// Starting, listing and ending other programs (the dynamic-DNS update client). Paths and
// names are native (UTF-8).

// Starts the file at nativePath with no arguments and returns at once, without waiting and
// without reporting anything: no terminal, stdin/stdout/stderr on /dev/null, a session of its
// own, no descriptor of ours, default signal handling. The program is not our child (it is
// handed to the system's reaper), so it outlives us and never lingers as a zombie of ours.
// The file is executed directly, no shell: a blank in its name needs no quoting, and a script
// with a "#!" line runs too. A missing or non-executable file starts nothing. Returns the
// process number of the program (0 when no process could be made).
pid_t LaunchDetached(const std::string& nativePath);

// One running process as /proc shows it. A name is empty when the system does not tell it
// (another user's process, a kernel thread).
struct ProcessEntry {
    pid_t Pid = 0;
    std::string CommandName;             // /proc/<pid>/comm: the executed file's name, at most 15 bytes
    std::string ExecutableName;          // base name of /proc/<pid>/exe
    std::string Argv0Name;               // base name of the first word of /proc/<pid>/cmdline
    uid_t Uid = static_cast<uid_t>(-1);  // the user whose process it is
};

// Every live process of the system except zombies (they have ended; only their exit status
// is left), read from procRoot.
std::vector<ProcessEntry> ListProcesses(const std::string& procRoot = "/proc");

// The environment of a process ("NAME=value" texts); empty when it cannot be read.
std::vector<std::string> ProcessEnvironment(pid_t pid, const std::string& procRoot = "/proc");

// SIGKILL; false when the process is gone or not ours to end.
bool KillProcess(pid_t pid);

}  // namespace tolvex::platform
