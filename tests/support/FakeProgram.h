#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "support/WaitUntil.h"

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

}  // namespace tolvex::testing
