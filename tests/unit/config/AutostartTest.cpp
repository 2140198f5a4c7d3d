/*
 * Tests the desktop-entry autostart helpers against a temporary config home. SetAutostart writes
 * autostart/TolvexMirrowind.desktop with an Exec= line, AutostartPresent reads it back, and
 * ClearAutostart removes it. ExecLine pulls the Exec= line out of the written file so that cases
 * can compare just that line, including how paths with blanks and special characters get quoted.
 * Failures surface as platform::FileError. The last test sets XDG_CONFIG_HOME and HOME through
 * ScopedEnv to see which one DefaultConfigHome follows.
 */
#include "config/Autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/FileError.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace tolvex::config {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

std::string EntryFile(const TempFolder& home) { return home / "autostart/TolvexMirrowind.desktop"; }

// Searching for a newline before Exec= matches only a key at the start of a line, so a key like
// TryExec= is not taken. When no newline follows, end is npos and the length wraps around, so
// substr takes the rest of the content.
std::string ExecLine(const std::string& content) {
    const auto at = content.find("\nExec=");
    if (at == std::string::npos) {
        return std::string();
    }
    const auto end = content.find('\n', at + 1);
    return content.substr(at + 1, end - at - 1);
}

TEST(Autostart, SetPresentClear) {
    TempFolder home;
    EXPECT_FALSE(AutostartPresent(home.Path()));

    SetAutostart("/opt/tolvex/tolvex-mirrowind", {}, home.Path());
    EXPECT_TRUE(std::filesystem::is_directory(home / "autostart"));
    EXPECT_TRUE(AutostartPresent(home.Path()));
    const std::string content = TempFolder::Read(EntryFile(home));
    // rfind at position 0 succeeds only when the content begins with the group header.
    EXPECT_EQ(content.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(ExecLine(content), "Exec=/opt/tolvex/tolvex-mirrowind");
    EXPECT_NE(content.find("\nType=Application\n"), std::string::npos);

    ClearAutostart(home.Path());
    EXPECT_FALSE(AutostartPresent(home.Path()));
    EXPECT_FALSE(std::filesystem::exists(EntryFile(home)));
    ClearAutostart(home.Path());  // nothing there: silent
}

// The launcher splits Exec= at blanks and gives meaning to quotes, "$", "%" and "\".
TEST(Autostart, ExecLineQuotesWhatTheLauncherWouldSplit) {
    // The first case quotes a path that holds a blank, and the second quotes only the argument
    // that needs it. The third doubles the percent sign. The fourth quotes the whole path and puts
    // two backslashes before $ and before the inner quote, exactly as the raw string holds them.
    const std::tuple<std::string, std::vector<std::string>, std::string> cases[] = {
        {"/opt/Tolvex Mirrowind/tolvex-mirrowind", {}, R"(Exec="/opt/Tolvex Mirrowind/tolvex-mirrowind")"},
        {"/opt/t/tolvex-mirrowind",
         {"--app-folder", "/home/jan/mój serwer"},
         R"(Exec=/opt/t/tolvex-mirrowind --app-folder "/home/jan/mój serwer")"},
        {"/opt/100%/tolvex", {}, "Exec=/opt/100%%/tolvex"},
        {"/opt/$HOME/a\"b", {}, R"(Exec="/opt/\\$HOME/a\\"b")"},
    };
    for (const auto& [exe, args, line] : cases) {
        TempFolder home;
        SetAutostart(exe, args, home.Path());
        EXPECT_EQ(ExecLine(TempFolder::Read(EntryFile(home))), line);
    }
}

TEST(Autostart, PresentOnlyWithANonEmptyExec) {
    // Presence needs a [Desktop Entry] group with an Exec key whose value is not blank. CRLF
    // endings and blanks around = are accepted, while an Exec under another group such as [Desktop
    // Action x] does not count.
    const std::pair<std::string, bool> cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=/usr/bin/cokolwiek\n", true},
        {"[Desktop Entry]\r\nExec = x\r\n", true},
        {"[Desktop Entry]\nExec=\n", false},
        {"[Desktop Entry]\nExec=   \n", false},
        {"[Desktop Entry]\nType=Application\n", false},
        {"[Desktop Action x]\nExec=/bin/true\n", false},
        {"", false},
    };
    for (const auto& [content, present] : cases) {
        TempFolder home;
        std::filesystem::create_directory(home / "autostart");
        home.Write("autostart/TolvexMirrowind.desktop", content);
        EXPECT_EQ(AutostartPresent(home.Path()), present) << content;
    }
}

TEST(Autostart, SetFailureHasTheValueName) {
    TempFolder dir;
    const std::string notAFolder = dir.Write("plik", "x");
    try {
        SetAutostart("/opt/tolvex/tolvex-mirrowind", {}, notAFolder);
        ADD_FAILURE();
    } catch (const platform::FileError& error) {
        EXPECT_STREQ(error.what(), "Failed to set data for 'TolvexMirrowind'");
    }
    EXPECT_FALSE(AutostartPresent(notAFolder));
    // ClearAutostart on a config home that is a plain file is expected to return without throwing.
    ClearAutostart(notAFolder);

    // A line break would end the Exec= line early and start another key.
    TempFolder home;
    // A line break in the executable and one in an argument are both refused. An empty executable
    // is refused too, and none of these calls leaves an entry behind.
    EXPECT_THROW(SetAutostart("/opt/tolvex\nType=Link", {"a\nb"}, home.Path()), platform::FileError);
    EXPECT_THROW(SetAutostart("", {}, home.Path()), platform::FileError);
    EXPECT_FALSE(AutostartPresent(home.Path()));
}

TEST(Autostart, ConfigHomeFromTheEnvironment) {
    TempFolder home;
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", (home / "xdg").c_str());
        EXPECT_EQ(DefaultConfigHome(), home / "xdg");
        SetAutostart("/opt/tolvex/tolvex-mirrowind");
        EXPECT_TRUE(std::filesystem::exists(home / "xdg/autostart/TolvexMirrowind.desktop"));
        EXPECT_TRUE(AutostartPresent());
        ClearAutostart();
        EXPECT_FALSE(AutostartPresent());
    }
    // With XDG_CONFIG_HOME given as null and HOME set, the config home falls back to .config under
    // HOME.
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv userHome("HOME", home.Path().c_str());
    EXPECT_EQ(DefaultConfigHome(), home / ".config");
}

}  // namespace
}  // namespace tolvex::config
