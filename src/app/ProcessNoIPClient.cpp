#include "app/ProcessNoIPClient.h"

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
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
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
    return IsClient(process) && (!scope_ || scope_(process));
}

std::optional<std::string> ProcessNoIPClient::MissingFile() const {
    if (platform::StatPath(clientPath_)) {
        return std::nullopt;
    }
    return clientPath_;
}

void ProcessNoIPClient::Launch() { platform::LaunchDetached(clientPath_); }

bool ProcessNoIPClient::Find() {
    const auto processes = platform::ListProcesses();
    return std::any_of(processes.begin(), processes.end(),
                       [this](const platform::ProcessEntry& process) { return Matches(process); });
}

void ProcessNoIPClient::Kill() {
    for (const auto& process : platform::ListProcesses()) {
        if (Matches(process)) {
            platform::KillProcess(process.Pid);
        }
    }
}

}  // namespace tolvex::app
