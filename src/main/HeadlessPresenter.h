#pragma once

#include <cstdio>

#include "app/AppPresenter.h"

namespace tolvex {

// The desktop's stand-in when there is no tray and no window: every message box and every
// announcement becomes one "TITLE: TEXT" line (UTF-8) on a stream, stderr by default. There
// is no wizard, so the normal start runs whatever key Start holds.
class HeadlessPresenter final : public AppPresenter {
public:
    explicit HeadlessPresenter(std::FILE* stream = stderr) : stream_(stream) {}

    void StateChanged(ServerState) override {}
    void NotifyTray(TrayAction) override {}
    void ShowMessageBox(const std::string& title, const std::string& text, MessageIcon icon) override;
    void ShowNotification(const std::string& text) override;
    bool OpenFirstRunWizard() override { return false; }

private:
    void WriteLine(const std::string& title, const std::string& text);

    std::FILE* stream_;
};

}  // namespace tolvex
