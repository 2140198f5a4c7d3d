/*
 * Starts, inspects and kills other processes on Linux. LaunchDetached forks twice: the middle
 * child forks the program, reports its number through a close-on-exec pipe and exits, and the
 * parent then reaps it. The grandchild runs ExecInChild, which resets signals, the session and
 * descriptors before execve. ListProcesses and ProcessEnvironment read each process's procfs files
 * through ReadSmallFile, which yields empty text for anything it cannot read.
 */
#include "platform/Process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/UniqueFd.h"

namespace tolvex::platform {
namespace {

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string BaseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsZombie(const std::string& processFolder) {
    // "pid (comm) S ...": the state follows the last ")", since comm may hold anything.
    const std::string stat = ReadSmallFile(processFolder + "/stat");
    const auto close = stat.rfind(')');
    // The offset close + 2 steps over the ")" and the blank to reach the state letter. A short or
    // unreadable file gives false, so such a process counts as live.
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// Between fork and exec only async-signal-safe calls: the parent may have other threads.
[[noreturn]] void ExecInChild(const char* path, char* const argv[], char* const envp[]) {
    // The signal mask survives both fork and exec, so every signal the parent blocked is unblocked
    // for the program.
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    // exec resets caught signals but keeps ignored ones (we ignore SIGPIPE).
    for (int signal = 1; signal < NSIG; ++signal) {
        ::signal(signal, SIG_DFL);
    }
    ::setsid();
    // If /dev/null cannot be opened, the three standard descriptors stay as inherited. The extra
    // descriptor is itself closed by the sweep below.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    // Nothing of ours may live on in the client: a listening socket or the instance lock
    // inherited by it would outlast the program.
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
#endif
    {
        rlimit limit{};
        // This loop runs when close_range is absent or fails. It closes every number from 3 up to
        // the soft descriptor limit, or up to 65536 when that limit is unlimited or unknown.
        const long last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                              ? static_cast<long>(limit.rlim_cur)
                              : 65536;
        for (long fd = 3; fd < last; ++fd) {
            ::close(static_cast<int>(fd));
        }
    }
    ::execve(path, argv, envp);
    ::_exit(127);
}

}  // namespace

pid_t LaunchDetached(const std::string& nativePath) {
    // A writable copy is needed, since execve takes char* arguments.
    std::string argv0 = nativePath;
    char* argv[] = {argv0.data(), nullptr};
    char* const* envp = environ;
    // The intermediate child tells the program's number through a pipe before it ends.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return 0;
    }
    UniqueFd readEnd(pipeEnds[0]);
    UniqueFd writeEnd(pipeEnds[1]);

    const pid_t child = ::fork();
    if (child < 0) {
        return 0;
    }
    if (child == 0) {
        // The intermediate child ends at once; its child, the program, goes to the reaper.
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ExecInChild(argv0.c_str(), argv, envp);
        }
        // A failed second fork writes nothing. The parent then reads end-of-file once this child
        // exits and returns 0.
        if (grandchild > 0) {
            (void)!::write(writeEnd.Get(), &grandchild, sizeof grandchild);
        }
        ::_exit(0);
    }
    // The parent's own write end must be closed. Without that, the read below would never see
    // end-of-file when the middle child writes nothing.
    writeEnd.Reset();
    pid_t launched = 0;
    ssize_t got = 0;
    do {
        got = ::read(readEnd.Get(), &launched, sizeof launched);
    } while (got < 0 && errno == EINTR);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Anything short of a full pid_t, end-of-file included, yields 0.
    return got == static_cast<ssize_t>(sizeof launched) ? launched : 0;
}

std::vector<ProcessEntry> ListProcesses(const std::string& procRoot) {
    std::vector<ProcessEntry> processes;
    DIR* folder = ::opendir(procRoot.c_str());
    if (folder == nullptr) {
        return processes;
    }
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names made wholly of digits and above zero are processes. Entries such as "self"
        // and "." are skipped here.
        if (end == entry->d_name || *end != '\0' || pid <= 0) {
            continue;
        }
        const std::string processFolder = procRoot + "/" + entry->d_name;
        if (IsZombie(processFolder)) {
            continue;
        }
        ProcessEntry process;
        process.Pid = static_cast<pid_t>(pid);
        struct stat owner {};
        // The folder's owner is the process's user. Uid keeps its -1 default when stat fails.
        if (::stat(processFolder.c_str(), &owner) == 0) {
            process.Uid = owner.st_uid;
        }
        process.CommandName = ReadSmallFile(processFolder + "/comm");
        if (!process.CommandName.empty() && process.CommandName.back() == '\n') {
            process.CommandName.pop_back();
        }
        char target[4096];
        // readlink writes no terminating NUL, so the text is taken by its length. A failed read
        // leaves ExecutableName empty.
        const ssize_t length = ::readlink((processFolder + "/exe").c_str(), target, sizeof target);
        if (length > 0) {
            std::string_view exe(target, static_cast<std::size_t>(length));
            // The link of a replaced or deleted file carries this mark.
            constexpr std::string_view deleted = " (deleted)";
            if (exe.ends_with(deleted)) {
                exe.remove_suffix(deleted.size());
            }
            process.ExecutableName = BaseName(exe);
        }
        const std::string commandLine = ReadSmallFile(processFolder + "/cmdline");
        // cmdline separates arguments with NUL bytes, so reading it as a C string stops at the
        // first one: "/usr/bin/ddc\0-f\0" gives "ddc".
        process.Argv0Name = BaseName(std::string_view(commandLine.c_str()));
        processes.push_back(std::move(process));
    }
    ::closedir(folder);
    return processes;
}

std::vector<std::string> ProcessEnvironment(pid_t pid, const std::string& procRoot) {
    const std::string block = ReadSmallFile(procRoot + "/" + std::to_string(pid) + "/environ");
    std::vector<std::string> variables;
    std::size_t start = 0;
    // The block is split on NUL and empty pieces are dropped: "A=1\0B=2\0" gives "A=1" and "B=2".
    // A last piece with no trailing NUL is kept.
    while (start < block.size()) {
        std::size_t end = block.find('\0', start);
        if (end == std::string::npos) {
            end = block.size();
        }
        if (end > start) {
            variables.emplace_back(block, start, end - start);
        }
        start = end + 1;
    }
    return variables;
}

// A pid of zero or below would signal a whole process group, so only positive numbers reach kill.
bool KillProcess(pid_t pid) { return pid > 0 && ::kill(pid, SIGKILL) == 0; }

}  // namespace tolvex::platform
