#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace tolvex::testing {

// A program for process tests: a shell script that notes its process number in a file
// beside itself and then idles until it is ended. Being a script, it keeps its own file name
// as its command name while it idles.
inline std::string WriteIdleProgram(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "#!/bin/sh\n"
           "echo $$ > \"$0.pid\"\n"
           "while :; do sleep 1; done\n";
    out.close();
    ::chmod(path.c_str(), 0755);
    return path;
}

// Polls until done() holds or the time is up; says whether it held.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace tolvex::testing
