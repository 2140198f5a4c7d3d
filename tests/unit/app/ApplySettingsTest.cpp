#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/NoIPClient.h"
#include "app/SettingsSave.h"
#include "config/Autostart.h"
#include "support/CoreEventFakes.h"
#include "support/TempFolder.h"

namespace tolvex::app {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Everything the save did that others can see, in order.
using SaveLog = testing::StepRecorder;

class SettingsSaveTest : public ::testing::Test {
protected:
    SettingsSaveTest() {
        std::filesystem::create_directories(app_ / "conf");
        autostart_ = {"/usr/bin/tolvex-mirrowind", {}, home_.Path()};
        core_.Message = 1;
        core_.MessageTime = 2;
    }

    // A new value in every field, two shared folders, one with a login.
    static SettingsValues Edited() {
        SettingsValues values;
        values.Autostart = true;
        values.Port = 8080;
        values.WindowsIcons = false;
        values.Message = true;
        values.MessageTime = 5;
        values.MessageLayered = 128;
        values.NoIP = true;
        values.Folders = {{"/srv/muzyka", "muzyka", "", ""}, {"/home/jan/praca", "praca", "jan", "tajne"}};
        return values;
    }

    std::string ConfigFile() const { return testing::TempFolder::Read(app_ / "conf/config.conf"); }
    std::string FolderFile() const { return testing::TempFolder::Read(app_ / "conf/httpd.addr.conf"); }

    testing::TempFolder app_;
    testing::TempFolder home_;
    SaveLog log_;
    AppCore core_{{app_.Path(), app_ / "run", false}, log_, log_};
    AutostartEntry autostart_;
};

TEST_F(SettingsSaveTest, SavesEveryStepInOrderAndPublishesTheFolders) {
    SaveSettings(core_, Edited(), autostart_);

    EXPECT_TRUE(config::AutostartPresent(home_.Path()));
    EXPECT_EQ(ConfigFile(),
              "[Tolvex]\r\nPort=8080\r\nIcons=2\r\nMessage=1\r\nMessageTime=5\r\nMessageLayered=128\r\nNoIP=1\r\n");
    EXPECT_EQ(FolderFile(), "/\r\nsrv/muzyka\r\nmuzyka\r\n\r\n\r\n/\r\nhome/jan/praca\r\npraca\r\njan\r\ntajne\r\n");
    EXPECT_THAT(log_.Steps, ElementsAre("launch no-ip", "announce " + std::string("Ustawienia zostały zapisane!")));

    EXPECT_EQ(core_.Server().DefaultPort(), 8080);
    EXPECT_EQ(core_.Icons(), 2);
    EXPECT_EQ(core_.MessageTime, 5);
    EXPECT_EQ(core_.MessageLayered, 128);
    EXPECT_EQ(core_.NoIP, 1);
    const auto folders = core_.FolderListSnapshot();
    ASSERT_EQ(folders->RecordCount(), 2u);
    EXPECT_EQ(folders->FullPath(1), "/home/jan/praca");
    EXPECT_EQ(folders->Login(1), "jan");

    // Reopening the dialog shows what was saved, taken from memory.
    EXPECT_EQ(CurrentSettings(core_, home_.Path()), Edited());
}

TEST_F(SettingsSaveTest, PopupsOffSaveWithoutAnnouncingAndAnEmptyListIsZeroBytes) {
    SettingsValues values = Edited();
    values.Message = false;
    values.NoIP = false;
    values.Autostart = false;
    values.Folders.clear();
    config::SetAutostart("/bin/true", {}, home_.Path());

    SaveSettings(core_, values, autostart_);
    EXPECT_THAT(log_.Steps, IsEmpty());
    EXPECT_FALSE(config::AutostartPresent(home_.Path()));
    EXPECT_EQ(FolderFile(), "");
    EXPECT_EQ(core_.Message, 0);
}

// A step that fails ends the save there: what came before stays done, nothing after happens.
TEST_F(SettingsSaveTest, AFailingStepStopsTheSaveThere) {
    struct Case {
        const char* name;
        const char* blocked;  // made a folder, so it cannot be written as a file
        std::string message;
        bool autostartDone, optionsWritten, foldersPublished;
    };
    const Case cases[] = {
        {"autostart", "home/autostart", "Failed to set data for 'TolvexMirrowind'", false, false, false},
        {"config.conf", "app/conf/config.conf", "Unable to write to " + app_ / "conf/config.conf", true, false,
         false},
        {"httpd.addr.conf", "app/conf/httpd.addr.conf", "Cannot create file " + app_ / "conf/httpd.addr.conf", true,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder app;
        testing::TempFolder home;
        std::filesystem::create_directories(app / "conf");
        const std::string blocked = c.blocked;
        const std::string target = blocked.starts_with("home/") ? home / blocked.substr(5) : app / blocked.substr(4);
        // "autostart" as a plain file: the entry's folder cannot be made.
        if (blocked.starts_with("home/")) {
            home.Write("autostart", "");
        } else {
            std::filesystem::create_directories(target);
        }
        SaveLog log;
        AppCore core({app.Path(), app / "run", false}, log, log);
        core.Message = 1;
        const AutostartEntry autostart{"/usr/bin/tolvex-mirrowind", {}, home.Path()};

        std::string message = c.message;
        const std::string appPrefix = app_.Path();
        if (message.find(appPrefix) != std::string::npos) {
            message.replace(message.find(appPrefix), appPrefix.size(), app.Path());
        }
        try {
            SaveSettings(core, Edited(), autostart);
            ADD_FAILURE() << "the save went through";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
        EXPECT_EQ(config::AutostartPresent(home.Path()), c.autostartDone);
        EXPECT_EQ(core.Server().DefaultPort() == 8080, c.optionsWritten);
        EXPECT_EQ(core.NoIP == 1, c.autostartDone) << "the No-IP step comes right after the autostart";
        EXPECT_EQ(core.FolderListSnapshot()->RecordCount() == 2, c.foldersPublished);
        for (const std::string& step : log.Steps) {
            EXPECT_THAT(step, ::testing::Not(HasSubstr("announce")));
        }
    }
}

TEST_F(SettingsSaveTest, OutOfRangeValuesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        void (*edit)(SettingsValues&);
        const char* field;  // named in the message
    };
    const Case cases[] = {
        {"port 0", [](SettingsValues& v) { v.Port = 0; }, "Port:"},
        {"port 65536", [](SettingsValues& v) { v.Port = 65536; }, "Port:"},
        {"negative time", [](SettingsValues& v) { v.MessageTime = -1; }, "Czas wyświetlania informacji"},
        {"relative path", [](SettingsValues& v) { v.Folders.push_back({"muzyka", "m", "", ""}); },
         "Ścieżka do folderu:"},
        {"empty path", [](SettingsValues& v) { v.Folders.push_back({"", "", "", ""}); }, "Ścieżka do folderu:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsValues values = Edited();
        c.edit(values);
        const auto refusal = CheckSettings(values);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_THAT(*refusal, HasSubstr(c.field));
        EXPECT_THROW(SaveSettings(core_, values, autostart_), SettingsRefused);
        EXPECT_FALSE(std::filesystem::exists(app_ / "conf/config.conf"));
        EXPECT_FALSE(config::AutostartPresent(home_.Path()));
        EXPECT_THAT(log_.Steps, IsEmpty());
    }
    SettingsValues edges = Edited();
    edges.Port = 65535;
    edges.MessageTime = 0;
    edges.Folders = {{"/", "", "", ""}};
    EXPECT_EQ(CheckSettings(edges), std::nullopt);
    edges.Port = 1;
    EXPECT_EQ(CheckSettings(edges), std::nullopt);
}

// The client is judged against NoIP in memory, which also says whether it was started.
TEST_F(SettingsSaveTest, TheNoIPClientIsStartedOrEndedAtOnce) {
    struct Case {
        int inMemory;
        bool ticked;
        std::vector<std::string> steps;
        int afterwards;
    };
    const Case cases[] = {
        {0, true, {"launch no-ip"}, 1},
        {1, false, {"kill no-ip"}, 0},
        {1, true, {}, 1},
        {0, false, {}, 0},
        {2, true, {}, 1},  // a value other than 0 or 1 neither starts nor ends it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inMemory);
        SaveLog log;
        AppCore core({app_.Path(), app_ / "run", false}, log, log);
        core.NoIP = c.inMemory;
        SettingsValues values = Edited();
        values.Message = false;
        values.NoIP = c.ticked;
        SaveSettings(core, values, autostart_);
        EXPECT_EQ(log.Steps, c.steps);
        EXPECT_EQ(core.NoIP, c.afterwards);
    }
}

TEST_F(SettingsSaveTest, OpensFromMemoryAsTheBoxesShowIt) {
    core_.SetIcons(3);
    core_.Message = 2;
    core_.MessageTime = 7;
    core_.MessageLayered = 0;
    core_.NoIP = 5;
    core_.Server().SetDefaultPort(8181);
    config::FolderList folders;
    folders.Append(config::MakeRecord("/srv/filmy", "filmy", "ola", "haslo"));
    core_.ReplaceFolderList(folders);
    // The files say otherwise; the dialog never reads them.
    app_.Write("conf/config.conf", "[Tolvex]\r\nPort=1\r\nIcons=1\r\n");

    const SettingsValues values = CurrentSettings(core_, home_.Path());
    EXPECT_EQ(values.Port, 8181);
    EXPECT_FALSE(values.WindowsIcons);
    EXPECT_TRUE(values.Message);
    EXPECT_EQ(values.MessageTime, 7);
    EXPECT_EQ(values.MessageLayered, 0);
    EXPECT_TRUE(values.NoIP);
    EXPECT_FALSE(values.Autostart);
    EXPECT_THAT(values.Folders, ElementsAre(SharedFolderRow{"/srv/filmy", "filmy", "ola", "haslo"}));

    const SettingsValues defaults = DefaultSettings(Edited());
    EXPECT_EQ(defaults.Port, 8080);
    EXPECT_TRUE(defaults.WindowsIcons);
    EXPECT_TRUE(defaults.Message);
    EXPECT_EQ(defaults.MessageTime, 2);
    EXPECT_EQ(defaults.MessageLayered, 0);
    EXPECT_FALSE(defaults.NoIP);
    EXPECT_TRUE(defaults.Autostart);
    EXPECT_EQ(defaults.Folders, Edited().Folders);
}

}  // namespace
}  // namespace tolvex::app
