/*
 * Runs a helper program alongside the test with posix_spawn. The child inherits the test's
 * environment plus extra entries, reads /dev/null, and has both output streams written to a file.
 * Running reaps the child without blocking and clears pid_, which Started, WaitUntilListening and
 * Stop all rely on. The destructor calls Stop, so an object on the stack ends its child when it
 * goes out of scope.
 */
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/Ports.h"

// POSIX leaves environ undeclared in headers, so it is declared here to copy the current
// environment.
extern char** environ;

namespace tolvex::testing {

// A helper program a test runs beside itself (a test CA, a DNS stub): started with extra
// environment variables and its output in a file, ended (SIGTERM, then SIGKILL) and reaped
// with the object.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                 const std::string& outputFile)
        : outputFile_(outputFile) {
        // Extras are appended after the inherited entries; a name given in both appears twice.
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environment.emplace_back(*entry);
        }
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> argv;
        std::vector<char*> envp;
        for (const std::string& a : arguments) {
            // posix_spawn takes non-const char*; the pointers stay valid because the strings
            // outlive the call.
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        for (const std::string& e : environment) {
            envp.push_back(const_cast<char*>(e.c_str()));
        }
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        // The dup2 runs after the open above, so stderr goes to the same output file.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        // argv[0] is used as a path with no PATH search. On failure pid_ becomes 0, so Started
        // reports false and Stop does nothing.
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildProcess() { Stop(); }
    // A copy would signal and reap the same pid twice.
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    const std::string& OutputFile() const { return outputFile_; }

    // Whether it still runs (not ended and reaped).
    bool Running() {
        if (pid_ <= 0) {
            return false;
        }
        int status = 0;
        // WNOHANG reaps a child that has exited without waiting; clearing pid_ keeps a later kill
        // from hitting a reused pid.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            return false;
        }
        return true;
    }

    // Waits at most timeout for 127.0.0.1:port to accept a connection while the program runs.
    bool WaitUntilListening(int port, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Returns false early if the child exits before the port accepts.
        while (std::chrono::steady_clock::now() < deadline && Running()) {
            if (Accepts(port)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void Stop() {
        if (!Running()) {
            return;
        }
        ::kill(pid_, SIGTERM);
        // After SIGTERM the child gets 3 s, checked every 20 ms, before SIGKILL and a blocking
        // waitpid reap it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < deadline && Running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (Running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    std::string outputFile_;
};

}  // namespace tolvex::testing
