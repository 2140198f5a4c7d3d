#pragma once

namespace tolvex {

// The dynamic-DNS update client that the program only starts, looks for and ends. The core
// calls it at the moments of start-up and close; the desktop build supplies the process
// operations, and NoNoIPClient stands in where none exist yet.
class NoIPClient {
public:
    virtual ~NoIPClient() = default;
    virtual void LaunchNoIPClient() = 0;
    virtual bool FindNoIPClient() = 0;
    virtual void KillNoIPClient() = 0;
};

class NoNoIPClient final : public NoIPClient {
public:
    void LaunchNoIPClient() override {}
    bool FindNoIPClient() override { return false; }
    void KillNoIPClient() override {}
};

}  // namespace tolvex
