#pragma once

#include <cstdio>
#include <string>

#include "app/CoreEvents.h"

namespace tolvex::program {

// How the headless runner shows the core's events: every message and every announcement
// becomes one "TITLE: TEXT" line (UTF-8) on a stream, stderr by default. State changes and
// the tray icon have nothing to show.
class TerminalEvents final : public app::CoreEvents {
public:
    explicit TerminalEvents(std::FILE* stream = stderr) : stream_(stream) {}

    void ServerStateChanged(app::ServerState) override {}
    void TrayIconChanged(app::TrayIconChange) override {}
    void MessageRaised(const app::CoreMessage& message) override;
    void Announced(const app::Announcement& announcement) override;
    // Never asked: the headless core is set up without a wizard.
    void FirstRunWizardNeeded() override {}

    // The lines "Adres serwera: ..." and "Adres HTTPS: ..." (each only when given).
    void ShowAddresses(const std::string& address, const std::string& secureAddress);

private:
    void WriteLine(const std::string& title, const std::string& text);

    std::FILE* stream_;
};

}  // namespace tolvex::program
