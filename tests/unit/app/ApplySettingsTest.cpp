/*
 * Tests how the core saves the settings dialog's values. The steps run in this order: autostart
 * entry, No-IP client, config.conf, the shared-folder file, then the announcement. A failing step
 * ends the save, and CheckSettings refuses out-of-range values before anything is written. Each
 * test builds a core on temporary folders through CoreOnTempFolder. It then inspects the files,
 * the autostart entry and the recorded Events. Reopened dialog values come from the core's memory,
 * not from the files, and config.conf reading and writing is checked on its own.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "app/AppTexts.h"
#include "app/Settings.h"
#include "config/Autostart.h"
#include "support/CoreFixture.h"

namespace tolvex::app {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A core that has read its options (popups on, as shipped); what the save did that others
// can see is in Events.Steps, in order.
class ApplySettingsTest : public ::testing::Test, public testing::CoreOnTempFolder {
protected:
    // Every test in this fixture starts from loaded options with NoIP=0, so Events records only
    // what ApplySettings itself does.
    ApplySettingsTest() { Load(*this, /*noIP=*/0); }

    // The core reads a config.conf with popups on and this NoIP (the server on a free port);
    // the steps of the start are forgotten.
    static void Load(CoreOnTempFolder& on, int noIP) {
        // Message=1 is what makes a later save announce, unless the edited values switch popups
        // off.
        on.WriteConfig(
            {{"Port", 0}, {"Icons", 1}, {"Message", 1}, {"MessageTime", 2}, {"MessageLayered", 0}, {"NoIP", noIP}});
        on.Core.LoadSettings();
        on.Events.Clear();
    }

    // A new value in every field, two shared folders, one with a login.
    static SettingsValues Edited() {
        SettingsValues values;
        values.Options.Autostart = true;
        values.Options.Port = 8080;
        values.Options.Icons = IconSet::Linux;
        values.Options.ShowMessages = true;
        values.Options.MessageSeconds = 5;
        values.Options.MessageTransparency = 128;
        values.Options.NoIP = true;
        // Each row holds path, share name, login and password, in the order the httpd.addr.conf
        // expectation below writes them.
        values.Folders = {{"/srv/muzyka", "muzyka", "", ""}, {"/home/jan/praca", "praca", "jan", "tajne"}};
        return values;
    }

    // Both read back from disk, so the checks see what was written rather than what the core
    // holds.
    std::string ConfigFile() const { return testing::TempFolder::Read(App / "conf/config.conf"); }
    std::string FolderFile() const { return testing::TempFolder::Read(App / "conf/httpd.addr.conf"); }
};

// The edited values all differ from what Load wrote, so every expected line proves the save wrote
// it.
TEST_F(ApplySettingsTest, SavesEveryStepInOrderAndPublishesTheFolders) {
    Core.ApplySettings(Edited());

    EXPECT_TRUE(config::AutostartPresent(ConfigHome.Path()));
    // Icons=2 is the Linux set, MessageTime carries the seconds and MessageLayered the
    // transparency. The HTTPS, ACME and router keys are written too, even though Edited leaves
    // them at their defaults.
    EXPECT_EQ(ConfigFile(),
              "[Tolvex]\r\nPort=8080\r\nIcons=2\r\nMessage=1\r\nMessageTime=5\r\nMessageLayered=128\r\nNoIP=1\r\n"
              "HttpsPort=0\r\nHttpsCert=0\r\nHttpsCertFile=\r\nHttpsKeyFile=\r\nAcmeDomain=\r\n"
              "AcmeDirectory=https://acme-v02.api.letsencrypt.org/directory\r\nAcmeEmail=\r\n"
              "HttpsLoginsOnly=1\r\nHttpsRedirectAll=0\r\nRouterPorts=0\r\n");
    // Each folder takes five CRLF lines: a lone slash, the path without its leading slash, the
    // name, the login and the password. An empty login and password still take their lines.
    EXPECT_EQ(FolderFile(), "/\r\nsrv/muzyka\r\nmuzyka\r\n\r\n\r\n/\r\nhome/jan/praca\r\npraca\r\njan\r\ntajne\r\n");
    // NoIP goes from off to on, so the client is launched; popups are on, so the save ends with
    // exactly one announcement.
    EXPECT_THAT(Events.Steps, ElementsAre("launch no-ip", "announce"));
    EXPECT_THAT(Events.Announcements, ElementsAre(std::string("Ustawienia zostały zapisane!")));
    EXPECT_THAT(Events.AnnouncementKinds, ElementsAre(AnnouncementKind::SettingsSaved));

    // The options in memory equal what was asked for, and the published folder list holds both
    // rows, reachable by index.
    EXPECT_EQ(Core.CurrentSettings(), Edited().Options);
    const auto folders = Core.FolderListSnapshot();
    ASSERT_EQ(folders->RecordCount(), 2u);
    EXPECT_EQ(folders->FullPath(1), "/home/jan/praca");
    EXPECT_EQ(folders->Login(1), "jan");

    // Reopening the dialog shows what was saved, taken from memory.
    EXPECT_EQ(Core.SettingsForEditing(), Edited());
}

// Autostart is set beforehand, so turning it off must remove an existing entry rather than just
// skip making one.
TEST_F(ApplySettingsTest, PopupsOffSaveWithoutAnnouncingAndAnEmptyListIsZeroBytes) {
    SettingsValues values = Edited();
    values.Options.ShowMessages = false;
    values.Options.NoIP = false;
    values.Options.Autostart = false;
    values.Folders.clear();
    config::SetAutostart("/bin/true", {}, ConfigHome.Path());

    Core.ApplySettings(values);
    // Nothing is recorded: there is no launch, no kill because NoIP was already off in memory, and
    // no announcement with popups off.
    EXPECT_THAT(Events.Steps, IsEmpty());
    EXPECT_FALSE(config::AutostartPresent(ConfigHome.Path()));
    // An empty folder list leaves a zero-byte file.
    EXPECT_EQ(FolderFile(), "");
    EXPECT_FALSE(Core.CurrentSettings().ShowMessages);
}

// A step that fails ends the save there: what came before stays done, nothing after happens.
TEST_F(ApplySettingsTest, AFailingStepStopsTheSaveThere) {
    // Each case blocks one step by putting a directory or file where that step writes, then says
    // which earlier steps must still have taken effect.
    struct Case {
        const char* name;
        const char* blocked;  // made a folder, so it cannot be written as a file
        std::string message;
        bool autostartDone, optionsWritten, foldersPublished;
    };
    // The cases follow the save's order, so each later case expects one more step done.
    const Case cases[] = {
        {"autostart", "home/autostart", "Failed to set data for 'TolvexMirrowind'", false, false, false},
        {"config.conf", "app/conf/config.conf", "Unable to write to APP/conf/config.conf", true, false, false},
        // the folders in memory change only once their file holds them
        {"httpd.addr.conf", "app/conf/httpd.addr.conf", "Cannot create file APP/conf/httpd.addr.conf", true, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh core and folders, because a failed save leaves its earlier steps
        // in place.
        testing::CoreOnTempFolder on;
        Load(on, /*noIP=*/0);
        const std::string blocked = c.blocked;
        // "autostart" as a plain file: the entry's folder cannot be made.
        if (blocked.starts_with("home/")) {
            on.ConfigHome.Write("autostart", "");
        } else {
            // substr(4) drops the "app/" prefix; for example, "app/conf/config.conf" becomes
            // "conf/config.conf". That file is then replaced by a directory of the same name.
            std::filesystem::remove(on.App / blocked.substr(4));
            std::filesystem::create_directories(on.App / blocked.substr(4));
        }

        std::string message = c.message;
        // The expected text must name the real temporary folder, so the three letters APP are
        // replaced by on.App.Path().
        if (message.find("APP") != std::string::npos) {
            message.replace(message.find("APP"), 3, on.App.Path());
        }
        // Any std::exception is accepted; only its text is compared, which pins the failing step's
        // own wording.
        try {
            on.Core.ApplySettings(Edited());
            ADD_FAILURE() << "the save went through";
        } catch (const std::exception& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
        EXPECT_EQ(config::AutostartPresent(on.ConfigHome.Path()), c.autostartDone);
        // Port 8080 in memory shows that config.conf was written, because Load left Port at 0.
        EXPECT_EQ(on.Core.CurrentSettings().Port == 8080, c.optionsWritten);
        EXPECT_EQ(on.Core.CurrentSettings().NoIP, c.autostartDone) << "the No-IP step comes right after the autostart";
        EXPECT_EQ(on.Core.FolderListSnapshot()->RecordCount() == 2, c.foldersPublished);
        // No case announces, since even the last step's failure stops the save before the
        // announcement.
        EXPECT_THAT(on.Events.Steps, ::testing::Not(::testing::Contains("announce")));
    }
}

// Builds HTTPS settings on port 8443 with the given certificate source and fields; cases that need
// another port overwrite Port afterwards.
HttpsSettings HttpsWith(CertificateSource source, std::string certificateFile, std::string keyFile, std::string domain,
                        std::string directory, std::string email) {
    HttpsSettings https;
    https.Port = 8443;
    https.Source = source;
    https.CertificateFile = std::move(certificateFile);
    https.KeyFile = std::move(keyFile);
    https.AcmeDomain = std::move(domain);
    https.AcmeDirectory = std::move(directory);
    https.AcmeEmail = std::move(email);
    return https;
}

// Each case spoils one field of otherwise valid values. CheckSettings must name that field, and
// ApplySettings must throw SettingsRefused with config.conf, the autostart entry and Events
// untouched.
TEST_F(ApplySettingsTest, OutOfRangeValuesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        void (*edit)(SettingsValues&);
        const char* field;  // named in the message
    };
    // The HTTP port must lie in 1..65535. The HTTPS port may also be 0, as the edges below show,
    // but may not equal the HTTP port.
    const Case cases[] = {
        {"port 0", [](SettingsValues& v) { v.Options.Port = 0; }, "Port:"},
        {"port 65536", [](SettingsValues& v) { v.Options.Port = 65536; }, "Port:"},
        {"negative time", [](SettingsValues& v) { v.Options.MessageSeconds = -1; }, "Czas wyświetlania informacji"},
        {"relative path",
         [](SettingsValues& v) {
             // A folder path must be absolute, so the relative "muzyka" is refused, while "/"
             // alone passes below.
             v.Folders.push_back({"muzyka", "m", "", ""});
         },
         "Ścieżka do folderu:"},
        {"empty path",
         [](SettingsValues& v) {
             v.Folders.push_back({"", "", "", ""});
         },
         "Ścieżka do folderu:"},
        {"HTTPS port 65536", [](SettingsValues& v) { v.Options.Https.Port = 65536; }, "Port HTTPS:"},
        {"HTTPS port -1", [](SettingsValues& v) { v.Options.Https.Port = -1; }, "Port HTTPS:"},
        {"HTTPS on the HTTP port", [](SettingsValues& v) { v.Options.Https.Port = v.Options.Port; },
         "inny niż port HTTP"},
        {"relative certificate file",
         [](SettingsValues& v) {
             // With the Files source, both the certificate and key files must be given as absolute
             // paths.
             v.Options.Https = HttpsWith(CertificateSource::Files, "cert.pem", "/k.pem", "", "", "");
         },
         "Plik certyfikatu:"},
        {"no key file",
         [](SettingsValues& v) { v.Options.Https = HttpsWith(CertificateSource::Files, "/c.pem", "", "", "", ""); },
         "Plik klucza:"},
        {"ACME without a domain",
         [](SettingsValues& v) {
             // With ACME, the domain may not be empty or contain a blank, the directory must use
             // https, and the e-mail needs an @.
             v.Options.Https = HttpsWith(CertificateSource::Acme, "", "", "", "https://ca/d", "");
         },
         "Domena:"},
        {"ACME domain with a blank",
         [](SettingsValues& v) {
             v.Options.Https = HttpsWith(CertificateSource::Acme, "", "", "moja domena.pl", "https://ca/d", "");
         },
         "Domena:"},
        {"ACME directory over plain HTTP",
         [](SettingsValues& v) {
             v.Options.Https = HttpsWith(CertificateSource::Acme, "", "", "dom.ddns.net", "http://ca/d", "");
         },
         "Adres katalogu ACME:"},
        {"ACME e-mail without @",
         [](SettingsValues& v) {
             v.Options.Https = HttpsWith(CertificateSource::Acme, "", "", "dom.ddns.net", "https://ca/d", "ktoś");
         },
         "E-mail:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsValues values = Edited();
        c.edit(values);
        const auto refusal = CheckSettings(values);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_THAT(*refusal, HasSubstr(c.field));
        const std::string configBefore = ConfigFile();
        EXPECT_THROW(Core.ApplySettings(values), SettingsRefused);
        EXPECT_EQ(ConfigFile(), configBefore);
        // Edited asks for autostart, so a present entry would mean the refused save had written
        // something.
        EXPECT_FALSE(config::AutostartPresent(ConfigHome.Path()));
        EXPECT_THAT(Events.Steps, IsEmpty());
    }
    // The limits themselves pass: port 65535 and then 1, zero seconds, and the root folder with no
    // name, login or password.
    SettingsValues edges = Edited();
    edges.Options.Port = 65535;
    edges.Options.MessageSeconds = 0;
    edges.Folders = {{"/", "", "", ""}};
    EXPECT_EQ(CheckSettings(edges), std::nullopt);
    edges.Options.Port = 1;
    EXPECT_EQ(CheckSettings(edges), std::nullopt);
    // Files and a domain are asked for only from the source in use, and only with HTTPS on.
    edges.Options.Https = HttpsWith(CertificateSource::Acme, "", "", "", "", "");
    edges.Options.Https.Port = 0;
    EXPECT_EQ(CheckSettings(edges), std::nullopt);
    // Generated certificates need neither files nor a domain, even with HTTPS on at 65535.
    edges.Options.Https = HttpsWith(CertificateSource::Generated, "", "", "", "", "");
    edges.Options.Https.Port = 65535;
    edges.Options.Port = 8080;
    EXPECT_EQ(CheckSettings(edges), std::nullopt);
}

// The client is judged against NoIP in memory, which also says whether it was started.
TEST_F(ApplySettingsTest, TheNoIPClientIsStartedOrEndedAtOnce) {
    // inMemory is the NoIP the core loaded and ticked is the dialog's box; popups are off, so only
    // client steps can be recorded.
    struct Case {
        int inMemory;
        bool ticked;
        std::vector<std::string> steps;
    };
    // Only a change acts. Loaded 1 and unticked records just "kill no-ip"; loaded 1 and ticked
    // records nothing, since memory already says the client was started.
    const Case cases[] = {
        {0, true, {"launch no-ip"}},
        {1, false, {"kill no-ip"}},
        {1, true, {}},
        {0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inMemory);
        testing::CoreOnTempFolder on;
        Load(on, c.inMemory);
        SettingsValues values = Edited();
        values.Options.ShowMessages = false;
        values.Options.NoIP = c.ticked;
        on.Core.ApplySettings(values);
        EXPECT_EQ(on.Events.Steps, c.steps);
        EXPECT_EQ(on.Core.CurrentSettings().NoIP, c.ticked);
    }
}

// Saves once, then overwrites both files on disk, to show that SettingsForEditing answers from
// memory.
TEST_F(ApplySettingsTest, OpensFromMemoryAsTheBoxesShowIt) {
    SettingsValues saved = Edited();
    saved.Options.Autostart = false;
    saved.Options.MessageSeconds = 7;
    saved.Options.MessageTransparency = 0;
    saved.Folders = {{"/srv/filmy", "filmy", "ola", "haslo"}};
    Core.ApplySettings(saved);
    // The files say otherwise; the dialog never reads them.
    App.Write("conf/config.conf", "[Tolvex]\r\nPort=1\r\nIcons=1\r\n");
    App.Write("conf/httpd.addr.conf", "");

    const SettingsValues values = Core.SettingsForEditing();
    EXPECT_EQ(values, saved);
    EXPECT_THAT(values.Folders, ElementsAre(SharedFolderRow{"/srv/filmy", "filmy", "ola", "haslo"}));

    // The options reset to port 8080, Windows icons, popups on for 2 seconds, no transparency,
    // No-IP off and autostart on. The folder list passed in is kept.
    const SettingsValues defaults = DefaultSettings(Edited());
    EXPECT_EQ(defaults.Options.Port, 8080);
    EXPECT_EQ(defaults.Options.Icons, IconSet::Windows);
    EXPECT_TRUE(defaults.Options.ShowMessages);
    EXPECT_EQ(defaults.Options.MessageSeconds, 2);
    EXPECT_EQ(defaults.Options.MessageTransparency, 0);
    EXPECT_FALSE(defaults.Options.NoIP);
    EXPECT_TRUE(defaults.Options.Autostart);
    EXPECT_EQ(defaults.Folders, Edited().Folders);
}

// Values outside their range are read for what they mean, the same for the server and the
// dialog: only Icons=2 is the "Linux" set, only 1 switches popups or the No-IP client on.
TEST(ReadSettingsFileTest, ReadsEachOptionForWhatItMeans) {
    // Icons=3, Message=2 and NoIP=5 read as the Windows set or off, while Port, MessageTime and
    // MessageLayered keep the number written, even 300.
    testing::TempFolder folder;
    const std::string path = folder.Write("config.conf",
                                          "[Tolvex]\r\nPort=8181\r\nIcons=3\r\nMessage=2\r\n"
                                          "MessageTime=7\r\nMessageLayered=300\r\nNoIP=5\r\n");
    const Settings read = ReadSettingsFile(path);
    EXPECT_EQ(read.Port, 8181);
    EXPECT_EQ(read.Icons, IconSet::Windows);
    EXPECT_FALSE(read.ShowMessages);
    EXPECT_EQ(read.MessageSeconds, 7);
    EXPECT_EQ(read.MessageTransparency, 300);
    EXPECT_FALSE(read.NoIP);

    folder.Write("config.conf", "[Tolvex]\r\nIcons=2\r\nMessage=1\r\nNoIP=1\r\n");
    const Settings on = ReadSettingsFile(path);
    EXPECT_EQ(on.Icons, IconSet::Linux);
    EXPECT_TRUE(on.ShowMessages);
    EXPECT_TRUE(on.NoIP);
    // A file with no Port key reads as 80, and one with no HTTPS keys as a default HttpsSettings.
    EXPECT_EQ(on.Port, 80);
    EXPECT_EQ(on.Https, HttpsSettings{});

    Settings https = on;
    https.Https = HttpsWith(CertificateSource::Acme, "/c.pem", "/k.pem", "dom.ddns.net", "https://localhost:14000/dir",
                            "ja@dom.pl");
    https.Https.LoginsOnly = false;
    https.Https.RedirectAll = true;
    // Writing and then reading gives back equal settings, HTTPS and ACME fields included.
    WriteSettingsFile(path, https);
    EXPECT_EQ(ReadSettingsFile(path), https);
}

}  // namespace
}  // namespace tolvex::app
