#include "main/HeadlessPresenter.h"

#include "app/AppTexts.h"
#include "platform/CodePage.h"

namespace tolvex {

void HeadlessPresenter::ShowMessageBox(const std::string& title, const std::string& text, MessageIcon) {
    WriteLine(title, text);
}

void HeadlessPresenter::ShowNotification(const std::string& text) {
    WriteLine(ApplicationTitle(), text);
}

void HeadlessPresenter::WriteLine(const std::string& title, const std::string& text) {
    // One write per message, so lines from a message never interleave with others.
    const std::string line = Cp1250ToUtf8(title) + ": " + Cp1250ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fflush(stream_);
}

}  // namespace tolvex
