#pragma once

#include <string>
#include <vector>

#include "app/CoreEvents.h"
#include "app/NoIPClient.h"

namespace tolvex::testing {

// Core events nobody needs to see.
class QuietEvents : public app::CoreEvents {
public:
    void ServerStateChanged(app::ServerState) override {}
    void TrayIconChanged(app::TrayIconChange) override {}
    void MessageRaised(const app::CoreMessage&) override {}
    void Announced(const std::string&) override {}
    void FirstRunWizardNeeded() override {}
};

// What the core made others see, in order: its boxes, its announcements and what it asked of
// the No-IP client.
class StepRecorder final : public QuietEvents, public app::NoIPClient {
public:
    void MessageRaised(const app::CoreMessage& message) override { Steps.push_back("box " + message.Text); }
    void Announced(const std::string& text) override { Steps.push_back("announce " + text); }
    void Launch() override { Steps.push_back("launch no-ip"); }
    bool Find() override { return false; }
    void Kill() override { Steps.push_back("kill no-ip"); }

    std::vector<std::string> Steps;
};

}  // namespace tolvex::testing
