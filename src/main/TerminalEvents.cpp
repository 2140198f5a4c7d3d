#include "main/TerminalEvents.h"

#include "app/AppTexts.h"

namespace tolvex::program {

void TerminalEvents::MessageRaised(const app::CoreMessage& message) { WriteLine(message.Title, message.Text); }

void TerminalEvents::Announced(const app::Announcement& announcement) {
    WriteLine(app::ApplicationTitle(), announcement.Text);
    ShowAddresses(announcement.Address, announcement.SecureAddress);
}

void TerminalEvents::ShowAddresses(const std::string& address, const std::string& secureAddress) {
    if (!address.empty()) {
        WriteLine(app::ApplicationTitle(), app::VisitorAddressText(address));
    }
    if (!secureAddress.empty()) {
        WriteLine(app::ApplicationTitle(), app::SecureAddressText(secureAddress));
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
