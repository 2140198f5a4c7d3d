#pragma once

#include <optional>
#include <string>

namespace tolvex::app {

// The dynamic-DNS update client that the program only starts, looks for and ends. The core
// calls it at the moments of start-up and close; the desktop supplies the process
// operations, and AbsentNoIPClient stands in where there are none.
class NoIPClient {
public:
    virtual ~NoIPClient() = default;
    virtual void Launch() = 0;
    virtual bool Find() = 0;
    virtual void Kill() = 0;
    // The file Launch would run, when it is not there; nullopt when it is (or there is none).
    virtual std::optional<std::string> MissingFile() const { return std::nullopt; }
};

class AbsentNoIPClient final : public NoIPClient {
public:
    void Launch() override {}
    bool Find() override { return false; }
    void Kill() override {}
};

}  // namespace tolvex::app
