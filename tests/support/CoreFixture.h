#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/AppCore.h"
#include "app/CoreEvents.h"
#include "app/NoIPClient.h"
#include "support/TempFolder.h"

namespace tolvex::testing {

// A No-IP client that only notes what it is asked to do, also in a step log when given one.
class FakeNoIPClient final : public app::NoIPClient {
public:
    explicit FakeNoIPClient(std::vector<std::string>* steps = nullptr) : steps_(steps) {}

    void Launch() override {
        ++Launches;
        Note("launch no-ip");
    }
    bool Find() override { return Running; }
    void Kill() override {
        ++Kills;
        Note("kill no-ip");
    }
    std::optional<std::string> MissingFile() const override { return Missing; }

    bool Running = false;
    std::optional<std::string> Missing;  // the client's file, when it is not there
    int Launches = 0;
    int Kills = 0;

private:
    void Note(const char* step) {
        if (steps_ != nullptr) {
            steps_->push_back(step);
        }
    }

    std::vector<std::string>* steps_;
};

// What the core told whoever shows it, in order: Steps names every event ("tray add",
// "tray modify", "tray delete", "box", "announce", "wizard"); Boxes and Announcements hold
// what they said.
class CoreEventRecorder final : public app::CoreEvents {
public:
    void ServerStateChanged(app::ServerState) override {}
    void TrayIconChanged(app::TrayIconChange change) override {
        static const char* const names[] = {"tray add", "tray modify", "tray delete"};
        Steps.push_back(names[static_cast<int>(change)]);
    }
    // "TITLE | TEXT | error" or "... | information".
    void MessageRaised(const app::CoreMessage& message) override {
        static const char* const kinds[] = {"error", "information"};
        Boxes.push_back(message.Title + " | " + message.Text + " | " + kinds[static_cast<int>(message.Kind)]);
        Steps.push_back("box");
    }
    void Announced(const app::Announcement& announcement) override {
        Announcements.push_back(announcement.Text);
        AnnouncementKinds.push_back(announcement.Kind);
        Steps.push_back("announce");
    }
    void FirstRunWizardNeeded() override { Steps.push_back("wizard"); }

    void Clear() {
        Steps.clear();
        Boxes.clear();
        Announcements.clear();
        AnnouncementKinds.clear();
    }

    std::vector<std::string> Steps;
    std::vector<std::string> Boxes;
    std::vector<std::string> Announcements;
    std::vector<app::AnnouncementKind> AnnouncementKinds;
};

// An application folder for a core: conf/ with an empty shared-folder list, a lock folder of
// its own, and a config home of its own for the autostart entry.
class CoreFolders {
public:
    CoreFolders() {
        std::filesystem::create_directories(App / "conf");
        std::filesystem::create_directories(Runtime / "run");
        App.Write("conf/httpd.addr.conf", "");
    }

    // conf/config.conf holding [Tolvex] with these keys, in this order.
    void WriteConfig(std::initializer_list<std::pair<const char*, int>> options) const {
        std::string text = "[Tolvex]\r\n";
        for (const auto& [key, value] : options) {
            text += std::string(key) + "=" + std::to_string(value) + "\r\n";
        }
        App.Write("conf/config.conf", text);
    }

    app::AppCore::Setup CoreSetup(bool hasWizard = false) const {
        return {App.Path(), Runtime / "run", hasWizard, {"/usr/bin/tolvex-mirrowind", {}, ConfigHome.Path()},
                RouterFinder};
    }

    // Where the core looks for the home router (RouterPorts=1): none answers, unless a test sets
    // a router in memory; never the network of the machine running the tests.
    router::GatewayFinder RouterFinder = [] { return std::unique_ptr<router::Gateway>(); };

    TempFolder App;
    TempFolder Runtime;
    TempFolder ConfigHome;
};

// A core on CoreFolders, its events recorded and its No-IP client a fake writing into the
// same step log.
class CoreOnTempFolder : public CoreFolders {
public:
    explicit CoreOnTempFolder(bool hasWizard = false) : Core(CoreSetup(hasWizard), Events, NoIP) {}

    CoreEventRecorder Events;
    FakeNoIPClient NoIP{&Events.Steps};
    app::AppCore Core;
};

}  // namespace tolvex::testing
