#include "app/ProcessNoIPClient.h"

#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/AppFolderLayout.h"
#include "platform/FileSystem.h"

namespace tolvex::app {
namespace {

constexpr std::string_view kClientMark = "no-ip duc20";

bool HoldsClientMark(std::string name) {
    // ASCII letters only: the mark is ASCII, and other bytes must stay as they are.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return name.find(kClientMark) != std::string::npos;
}

}  // namespace

ProcessNoIPClient::ProcessNoIPClient(std::string clientPath, ProcessScope scope)
    : clientPath_(std::move(clientPath)), scope_(std::move(scope)) {}

std::string ProcessNoIPClient::ClientPathIn(const std::string& appFolder) {
    return platform::NativePath(platform::app_folder::InAppFolder(appFolder, platform::app_folder::kNoIPClientFile));
}

bool ProcessNoIPClient::IsClient(const platform::ProcessEntry& process) {
    // The command name is what a process list shows; the executable's and argv[0]'s names
    // cover a name longer than the 15 bytes the system keeps there.
    return HoldsClientMark(process.CommandName) || HoldsClientMark(process.ExecutableName) ||
           HoldsClientMark(process.Argv0Name);
}

bool ProcessNoIPClient::Matches(const platform::ProcessEntry& process) const {
    return process.Uid == ::getuid() && IsClient(process) && (!scope_ || scope_(process));
}

std::optional<std::string> ProcessNoIPClient::MissingFile() const {
    if (platform::StatPath(clientPath_)) {
        return std::nullopt;
    }
    return clientPath_;
}

void ProcessNoIPClient::Launch() {
    if (const pid_t launched = platform::LaunchDetached(clientPath_); launched != 0) {
        launched_ = launched;
    }
}

bool ProcessNoIPClient::Find() {
    const auto processes = platform::ListProcesses();
    return std::any_of(processes.begin(), processes.end(),
                       [this](const platform::ProcessEntry& process) { return Matches(process); });
}

void ProcessNoIPClient::Kill() {
    const pid_t launched = std::exchange(launched_, 0);
    for (const auto& process : platform::ListProcesses()) {
        // The number of a client that has ended may since belong to another process: the
        // name and the user are checked on it all the same.
        if (Matches(process) && (launched == 0 || process.Pid == launched)) {
            platform::KillProcess(process.Pid);
        }
    }
}

}  // namespace tolvex::app
