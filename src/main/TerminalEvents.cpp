#include "main/TerminalEvents.h"

#include "app/AppTexts.h"

namespace tolvex::program {

void TerminalEvents::MessageRaised(const app::CoreMessage& message) { WriteLine(message.Title, message.Text); }

void TerminalEvents::Announced(const app::Announcement& announcement) {
    WriteLine(app::ApplicationTitle(), announcement.Text);
    if (!announcement.Address.empty()) {
        WriteLine(app::ApplicationTitle(), app::VisitorAddressText(announcement.Address));
    }
    if (!announcement.SecureAddress.empty()) {
        WriteLine(app::ApplicationTitle(), app::SecureAddressText(announcement.SecureAddress));
    }
}

void TerminalEvents::WriteLine(const std::string& title, const std::string& text) {
    // One write per message, so lines from a message never interleave with others; every line
    // of a text of several lines carries the title.
    std::string line = title + ": ";
    for (const char c : text) {
        line += c;
        if (c == '\n') {
            line += title + ": ";
        }
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fflush(stream_);
}

}  // namespace tolvex::program
