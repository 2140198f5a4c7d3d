#pragma once

#include <functional>
#include <string>

#include "app/NoIPClient.h"
#include "platform/Process.h"

namespace tolvex::app {

// The dynamic-DNS update client as the system's processes show it. The program keeps no
// handle and no process number: whether the client runs is read from the process list each
// time, by its name alone, so a copy the user started from another folder counts too.
class ProcessNoIPClient final : public NoIPClient {
public:
    // Which processes may be looked at and ended; every process when empty. (Tests keep to
    // their own processes, so that two tests never end each other's client.)
    using ProcessScope = std::function<bool(const platform::ProcessEntry&)>;

    // clientPath: native path of the client's file, started as it is.
    explicit ProcessNoIPClient(std::string clientPath, ProcessScope scope = {});

    // "<application folder>/no-ip/No-IP DUC20.exe" as a native path, for a DiskPath folder.
    static std::string ClientPathIn(const std::string& appFolder);

    // A process is the client when one of its names, lower-cased, holds "no-ip duc20".
    static bool IsClient(const platform::ProcessEntry& process);

    void Launch() override;
    bool Find() override;
    // Ends the client this program started, when it started one; else every client of this
    // program's user. Other users' processes are never touched.
    void Kill() override;
    std::optional<std::string> MissingFile() const override;

    const std::string& ClientPath() const { return clientPath_; }

private:
    // A client of this program's user, in the scope.
    bool Matches(const platform::ProcessEntry& process) const;

    std::string clientPath_;
    ProcessScope scope_;
    pid_t launched_ = 0;
};

}  // namespace tolvex::app
