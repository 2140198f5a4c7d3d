/*
 * Checks that TerminalEvents turns raised messages and announcements into lines on its stream,
 * each prefixed with the title. A server-started announcement adds an address line when it carries
 * an address. ShowAddresses writes a line for each address it is given.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/AppTexts.h"
#include "main/TerminalEvents.h"

namespace tolvex::program {
namespace {

// What the events wrote to its stream.
std::string Written(std::FILE* stream) {
    // Flushes and rewinds the temporary file so the whole output is read back from the start.
    std::fflush(stream);
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

TEST(TerminalEventsTest, MessagesAndAnnouncementsBecomeUtf8LinesOnTheStream) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    TerminalEvents events(stream);

    events.MessageRaised({app::ApplicationTitle(), "Could not bind socket. Address and port are already in use.",
                          app::MessageKind::Failure});
    events.Announced(app::MakeAnnouncement(app::AnnouncementKind::ServerStopped));
    app::Announcement started = app::MakeAnnouncement(app::AnnouncementKind::ServerStarted);
    // The address is filled in by hand after MakeAnnouncement; once it is set, the started
    // announcement writes a second line.
    started.Address = "http://192.168.1.5:8080/";
    events.Announced(started);
    events.MessageRaised({app::ApplicationTitle(), app::AlreadyRunningText(), app::MessageKind::Notice});

    EXPECT_EQ(Written(stream),
              "Tolvex Mirrowind: Could not bind socket. Address and port are already in use.\n"
              "Tolvex Mirrowind: Serwer został zatrzymany!\n"
              "Tolvex Mirrowind: Serwer WWW został uruchomiony!\n"
              "Tolvex Mirrowind: Adres serwera: http://192.168.1.5:8080/\n"
              "Tolvex Mirrowind: Program jest już uruchomiony!\n");
    std::fclose(stream);
}

// The address lines alone (headless with announcements off): each only when there is one.
TEST(TerminalEventsTest, AddressLinesAreWrittenForTheAddressesGiven) {
    struct Case {
        const char* Address;
        const char* SecureAddress;
        const char* Written;
    };
    // The rows cover both addresses, only the plain one, and none; with none, nothing at all must
    // be written.
    const Case cases[] = {
        {"http://192.168.1.5:8080/", "https://192.168.1.5:8443/",
         "Tolvex Mirrowind: Adres serwera: http://192.168.1.5:8080/\n"
         "Tolvex Mirrowind: Adres HTTPS: https://192.168.1.5:8443/\n"},
        {"http://192.168.1.5:8080/", "", "Tolvex Mirrowind: Adres serwera: http://192.168.1.5:8080/\n"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        // A temporary TerminalEvents is made for each row on a fresh temporary file, so one row's
        // output cannot appear in the next.
        TerminalEvents(stream).ShowAddresses(c.Address, c.SecureAddress);
        EXPECT_EQ(Written(stream), c.Written);
        std::fclose(stream);
    }
}

}  // namespace
}  // namespace tolvex::program
