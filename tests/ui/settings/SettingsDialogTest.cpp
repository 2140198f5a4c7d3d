/*
 * Tests for the settings dialog. Each one drives the dialog's widgets by object name against an
 * AppCore that holds its settings in memory over a temporary folder. The tests check what the
 * dialog shows, what it writes to conf/config.conf and conf/httpd.addr.conf, what it records as
 * core steps, what it refuses with a message box, and how it answers the keyboard. Hold sets the
 * starting values and then clears both files and the recorder; Open builds the dialog from
 * whatever the core then holds. So a test that edits the held values calls Hold before Open, and
 * every file or step the test finds afterwards comes from the dialog.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/AppCore.h"
#include "config/Autostart.h"
#include "support/CoreFixture.h"
#include "support/Ports.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "support/QtTestSupport.h"
#include "ui/FolderEditor.h"
#include "ui/WindowChecks.h"
#include "ui/SettingsDialog.h"

namespace tolvex::ui {
namespace {

using testing::AnswerBox;
using testing::PressKey;
using testing::SpinUntil;

// A password as the list shows it, whatever its length.
const QString kMasked = QString::fromUtf8("••••••");
// A core holding these settings in memory; its files are gone, so whatever a test finds in
// them was written by the dialog.
class SettingsDialogTest : public ::testing::Test, public testing::CoreOnTempFolder {
public:
    // Every test starts from the base values with nothing edited, with no files on disk and with
    // no recorded steps.
    SettingsDialogTest() {
        Hold([](app::Settings&) {});
    }
    // If the dialog has already closed and deleted itself, the QPointer is null, and deleting null
    // does nothing.
    ~SettingsDialogTest() override { delete dialog_.data(); }

    // Port 8181, the "Windows" icons, popups for 2 seconds and two shared folders, as edited.
    void Hold(void (*edit)(app::Settings&)) {
        // The edit is a plain function pointer, so any lambda passed to Hold must capture nothing.
        // The fingerprint test keeps its port in a static for this reason.
        app::SettingsValues values;
        values.Options.Port = 8181;
        values.Options.ShowMessages = true;
        values.Options.MessageSeconds = 2;
        // Each entry is path, link name, login, password, matching the list's four columns. Only
        // the second has a login and a password, which the masking and login-warning tests rely
        // on.
        values.Folders = {{"/srv/muzyka", "muzyka", "", ""}, {"/srv/filmy", "filmy", "ola", "haslo"}};
        edit(values.Options);
        // The settings are applied first and the files removed after. That way anything
        // ApplySettings writes or records is gone before the dialog opens.
        core_.ApplySettings(values);
        std::filesystem::remove(app_ / "conf/config.conf");
        std::filesystem::remove(app_ / "conf/httpd.addr.conf");
        recorder_.Clear();
    }

    void Open() {
        dialog_ = new SettingsDialog(core_);
        // Any way the dialog closes deletes it, which nulls dialog_. The closing tests wait for
        // that through SpinUntil, because the deletion arrives as a posted event.
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        dialog_->show();
    }
    // A missing child is reported as a test failure naming it, and null goes back to the caller.
    template <typename T>
    T* Find(const char* name) {
        T* found = dialog_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // click() emits the same signals as a real click, so the dialog's slots run at once.
    void Click(const char* name) { Find<QAbstractButton>(name)->click(); }
    // setText emits textChanged, so anything the dialog ties to that signal, such as the login
    // warning, updates right away.
    void Type(const char* name, const QString& text) { Find<QLineEdit>(name)->setText(text); }
    QTreeWidget* List() { return Find<QTreeWidget>("folderList"); }
    // Reads all four columns of one row: path, link name, login and the password as the list shows
    // it.
    QStringList Row(int row) {
        QStringList texts;
        for (int column = 0; column < 4; ++column) {
            texts << List()->topLevelItem(row)->text(column);
        }
        return texts;
    }
    QStringList Fields() {
        return {Find<QLineEdit>("folderPathEdit")->text(), Find<QLineEdit>("linkNameEdit")->text(),
                Find<QLineEdit>("loginEdit")->text(), Find<QLineEdit>("passwordEdit")->text()};
    }
    // Making a row current is what puts the folder editor into edit mode for that row.
    void Select(int row) { List()->setCurrentItem(List()->topLevelItem(row)); }
    std::string ConfigFile() const { return testing::TempFolder::Read(app_ / "conf/config.conf"); }
    std::string FolderFile() const { return testing::TempFolder::Read(app_ / "conf/httpd.addr.conf"); }

    // These are the base fixture's members under this test's names. The base is fully built before
    // these references are bound.
    testing::TempFolder& app_ = App;
    testing::TempFolder& home_ = ConfigHome;
    testing::CoreEventRecorder& recorder_ = Events;
    app::AppCore& core_ = Core;
    // Tracks the open dialog and becomes null when the dialog is deleted.
    QPointer<SettingsDialog> dialog_;
};

TEST_F(SettingsDialogTest, OpensWithTheValuesInMemory) {
    Hold([](app::Settings& held) {
        held.Icons = app::IconSet::Linux;
        held.MessageSeconds = 7;
        held.MessageTransparency = 128;
        held.NoIP = true;
    });
    app_.Write("conf/config.conf", "[Tolvex]\r\nPort=1\r\nIcons=1\r\nMessage=0\r\n");  // never read
    // The dialog is built after the file was written, so any value it shows here from that file
    // would have to come from the file instead of the core.
    Open();

    EXPECT_EQ(dialog_->windowTitle(), "Ustawienia");
    EXPECT_EQ(Find<QTabWidget>("tabs")->currentIndex(), 0);
    EXPECT_EQ(Find<QTabWidget>("tabs")->tabText(1), "U&dostępnianie");
    EXPECT_FALSE(Find<QCheckBox>("autostartCheck")->isChecked());
    EXPECT_EQ(Find<QSpinBox>("portSpin")->value(), 8181);
    EXPECT_EQ(Find<QSpinBox>("portSpin")->accessibleName(), "Port:");
    EXPECT_TRUE(Find<QRadioButton>("linuxIconsRadio")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("messageCheck")->isChecked());
    EXPECT_EQ(Find<QSpinBox>("messageTimeSpin")->value(), 7);
    EXPECT_TRUE(Find<QCheckBox>("transparencyCheck")->isChecked());
    // The checkbox caption carries the current slider value out of 255.
    EXPECT_EQ(Find<QCheckBox>("transparencyCheck")->text(), "P&rzezroczystość (128/255)");
    EXPECT_TRUE(Find<QSlider>("transparencySlider")->isEnabled());
    EXPECT_EQ(Find<QSlider>("transparencySlider")->value(), 128);
    EXPECT_TRUE(Find<QCheckBox>("noIPCheck")->isChecked());
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(Row(1), (QStringList{"/srv/filmy", "filmy", "ola", kMasked}));
    EXPECT_EQ(List()->headerItem()->text(0), "Udostępnione foldery:");
    EXPECT_EQ(List()->columnWidth(0), 260);
    // The editor opens in add mode with empty fields, even though the list has rows.
    EXPECT_FALSE(dialog_->Folders().EditMode());
    EXPECT_EQ(Fields(), (QStringList{"", "", "", ""}));
}

TEST_F(SettingsDialogTest, ApplyWritesBothFilesAndTheNextRequestSeesTheFolders) {
    Open();
    Find<QSpinBox>("portSpin")->setValue(8080);
    Click("linuxIconsRadio");
    Type("folderPathEdit", "/home/jan/praca");
    Type("linkNameEdit", "praca");
    Type("loginEdit", "jan");
    Type("passwordEdit", "tajne");
    Click("addButton");
    // Selecting row 0 after the add leaves the editor in edit mode, so the lines below can show
    // that Apply puts it back in add mode.
    Select(0);
    Click("applyButton");

    // Icons=2 comes from the Linux radio, and MessageLayered=0 from the unchecked transparency
    // box. Values not touched keep the held ones.
    EXPECT_THAT(ConfigFile(), ::testing::StartsWith("[Tolvex]\r\nPort=8080\r\nIcons=2\r\nMessage=1\r\nMessageTime=2\r\n"
                                                    "MessageLayered=0\r\nNoIP=0\r\nHttpsPort=0\r\n"));
    // Each folder is written as a line holding "/", then its path without the leading slash, then
    // link name, login and password, every line ending in CRLF. For "muzyka", with no login or
    // password, that gives two empty lines.
    EXPECT_EQ(FolderFile(),
              "/\r\nsrv/muzyka\r\nmuzyka\r\n\r\n\r\n/\r\nsrv/filmy\r\nfilmy\r\nola\r\nhaslo\r\n"
              "/\r\nhome/jan/praca\r\npraca\r\njan\r\ntajne\r\n");
    const auto folders = core_.FolderListSnapshot();
    ASSERT_EQ(folders->RecordCount(), 3u);
    EXPECT_EQ(folders->LinkName(2), "praca");
    EXPECT_EQ(core_.CurrentSettings().Port, 8080);
    // Apply records one step, and only one.
    EXPECT_THAT(recorder_.Steps, ::testing::ElementsAre("announce"));
    // "Zastosuj" stays open, with the editor back in add mode.
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_FALSE(dialog_->Folders().EditMode());
    // The count grows to 4 instead of row 0 being replaced, which shows the editor really returned
    // to add mode.
    Type("folderPathEdit", "/srv/nowy");
    Click("addButton");
    EXPECT_EQ(List()->topLevelItemCount(), 4);
}

// The router box is a line of config.conf like every other option: shown, saved, read back.
TEST_F(SettingsDialogTest, TheRouterBoxIsSavedAsItsOption) {
    Open();
    QCheckBox* router = Find<QCheckBox>("routerPortsCheck");
    EXPECT_EQ(router->text(), "O&twieraj port na routerze (UPnP / NAT-PMP)");
    EXPECT_EQ(router->accessibleName(), "Otwieraj port na routerze (UPnP / NAT-PMP)");
    EXPECT_TRUE(Find<QWidget>("settingsTab")->isAncestorOf(router));
    EXPECT_FALSE(router->isChecked());
    router->setChecked(true);
    Click("applyButton");
    // The router option is the last line of config.conf, right after HttpsRedirectAll.
    EXPECT_THAT(ConfigFile(), ::testing::EndsWith("HttpsRedirectAll=0\r\nRouterPorts=1\r\n"));
    EXPECT_TRUE(core_.CurrentSettings().RouterPorts);
    EXPECT_TRUE(app::ReadSettingsFile(app_ / "conf/config.conf").RouterPorts);
    // The dialog is closed and rebuilt so that the box is read back from the core's saved
    // settings.
    delete dialog_.data();
    Open();
    EXPECT_TRUE(Find<QCheckBox>("routerPortsCheck")->isChecked());
    // Defaults clears the box in the dialog only; nothing is saved by that.
    Click("defaultsButton");
    EXPECT_FALSE(Find<QCheckBox>("routerPortsCheck")->isChecked());
}

TEST_F(SettingsDialogTest, TheHttpsTabShowsTheFieldsOfItsSourceAndSavesThem) {
    Hold([](app::Settings& settings) {
        settings.Https.Port = 8443;
        settings.Https.Source = app::CertificateSource::Files;
        settings.Https.CertificateFile = "/etc/ssl/łańcuch.pem";
        settings.Https.KeyFile = "/etc/ssl/klucz.pem";
    });
    Open();
    EXPECT_EQ(Find<QSpinBox>("httpsPortSpin")->value(), 8443);
    EXPECT_TRUE(Find<QRadioButton>("filesRadio")->isChecked());
    EXPECT_EQ(Find<QLineEdit>("certificateFileEdit")->text(), QString::fromUtf8("/etc/ssl/łańcuch.pem"));
    EXPECT_TRUE(Find<QLineEdit>("keyFileEdit")->isEnabled());
    // With the Files source, only the file fields are enabled and the ACME fields are not.
    EXPECT_FALSE(Find<QLineEdit>("acmeDomainEdit")->isEnabled());
    EXPECT_TRUE(Find<QCheckBox>("loginsOnlyCheck")->isChecked());
    EXPECT_TRUE(Find<QLabel>("fingerprintText")->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));

    Click("acmeRadio");
    EXPECT_FALSE(Find<QLineEdit>("keyFileEdit")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("acmeDomainEdit")->isEnabled());
    Type("acmeDomainEdit", " moja.ddns.net ");
    Type("acmeEmailEdit", "jan@moja.pl");
    Click("redirectAllCheck");
    Click("applyButton");
    const app::HttpsSettings saved = core_.CurrentSettings().Https;
    EXPECT_EQ(saved.Source, app::CertificateSource::Acme);
    EXPECT_EQ(saved.AcmeDomain, "moja.ddns.net");
    EXPECT_EQ(saved.AcmeEmail, "jan@moja.pl");
    // The test never types an ACME directory, yet the saved settings hold this one after Apply.
    EXPECT_EQ(saved.AcmeDirectory, "https://acme-v02.api.letsencrypt.org/directory");
    EXPECT_EQ(saved.CertificateFile, "/etc/ssl/łańcuch.pem") << "the other source's fields are kept";
    EXPECT_TRUE(saved.RedirectAll);
    EXPECT_THAT(ConfigFile(), ::testing::HasSubstr("HttpsCert=2\r\n"));

    // The HTTP port twice is refused, naming why.
    Find<QSpinBox>("httpsPortSpin")->setValue(8181);
    // The HTTPS port now equals the held HTTP port of 8181, so Apply must stop with a message and
    // leave the core's HTTPS port at 8443.
    Click("applyButton");
    const auto box = AnswerBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->Text, QStringLiteral("Port HTTPS musi być inny niż port HTTP."));
    EXPECT_EQ(core_.CurrentSettings().Https.Port, 8443);
}

// HTTPS switched on with Zastosuj: the fingerprint of the certificate now in use shows at
// once, whole and selectable, with the sentence that tells what a visitor does with it.
TEST_F(SettingsDialogTest, ZastosujShowsTheNewFingerprintWhole) {
    // static because Hold accepts only a lambda without captures; a free port avoids clashing with
    // other servers on the machine.
    static int port = 0;
    port = testing::FreeLoopbackPort();
    Hold([](app::Settings& held) { held.Port = port; });
    // The server runs over plain HTTP before the dialog opens, so the HTTPS tab starts with no
    // certificate.
    core_.StartServer(true);
    Open();
    // Index 2 is the tab holding the fingerprint fields.
    Find<QTabWidget>("tabs")->setCurrentIndex(2);
    auto* shown = Find<QLabel>("fingerprintText");
    EXPECT_EQ(shown->text(), "(brak certyfikatu)");
    EXPECT_EQ(shown->accessibleName(), "Odcisk certyfikatu (SHA-256):");
    EXPECT_TRUE(shown->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(shown->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    auto* use = Find<QLabel>("fingerprintUse");
    EXPECT_TRUE(use->isVisible());
    EXPECT_THAT(use->text().toStdString(), ::testing::HasSubstr("przeglądarka"));

    // A second free port, so HTTPS does not collide with the HTTP port above.
    Find<QSpinBox>("httpsPortSpin")->setValue(testing::FreeLoopbackPort());
    Click("applyButton");
    const QString fingerprint = QString::fromStdString(core_.HttpsFingerprint());
    // 32 bytes as two characters each with one separator between them: 32 * 2 + 31 = 95 = 32 * 3 -
    // 1.
    ASSERT_EQ(fingerprint.size(), 32 * 3 - 1) << fingerprint.toStdString();
    // The label may break the fingerprint over several lines, so line breaks are removed before
    // comparing.
    EXPECT_EQ(QString(shown->text()).remove(QLatin1Char('\n')), fingerprint);
    // The layout is activated so the label's geometry reflects the new text before it is measured.
    dialog_->layout()->activate();
    EXPECT_GE(shown->width(), shown->sizeHint().width()) << "the fingerprint is cut";
    EXPECT_GE(shown->height(), shown->sizeHint().height()) << "the fingerprint is cut";
    // Stops the server started above so its ports are released before the next test.
    core_.StopServer(true);
}

TEST_F(SettingsDialogTest, AFailingWriteStopsTheSaveAndKeepsTheDialogOpen) {
    // A folder where config.conf should be: it cannot be written, even by root.
    std::filesystem::create_directories(app_ / "conf/config.conf");
    Open();
    Find<QCheckBox>("autostartCheck")->setChecked(true);
    Find<QSpinBox>("portSpin")->setValue(8080);
    // OK saves in steps: autostart first, then config.conf, then the folder file. The failure in
    // the middle decides what is left behind.
    Click("okButton");

    const auto box = AnswerBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->Title, "Tolvex Mirrowind");
    EXPECT_EQ(box->Text, QString::fromStdString("Unable to write to " + app_ / "conf/config.conf"));
    EXPECT_TRUE(config::AutostartPresent(home_.Path())) << "the step before stays done";
    EXPECT_FALSE(std::filesystem::exists(app_ / "conf/httpd.addr.conf")) << "the steps after never happen";
    // The core keeps the held port and no step is recorded, because saving stopped at config.conf.
    EXPECT_EQ(core_.CurrentSettings().Port, 8181);
    EXPECT_TRUE(recorder_.Steps.empty());
    EXPECT_FALSE(dialog_.isNull());
    EXPECT_TRUE(dialog_->isVisible());
}

TEST_F(SettingsDialogTest, ImpossibleValuesAreRefusedNamingTheField) {
    struct Case {
        const char* name;
        std::function<void(SettingsDialogTest&)> edit;
        const char* field;
    };
    // Each case changes one thing and then presses OK. The refusal box must be titled "Tolvex" and
    // name the label of the field at fault.
    const Case cases[] = {
        {"port 0", [](SettingsDialogTest& t) { t.Find<QSpinBox>("portSpin")->setValue(0); }, "Port:"},
        {"port 70000", [](SettingsDialogTest& t) { t.Find<QSpinBox>("portSpin")->setValue(70000); }, "Port:"},
        {"negative time", [](SettingsDialogTest& t) { t.Find<QSpinBox>("messageTimeSpin")->setValue(-3); },
         "Czas wyświetlania informacji"},
        {"relative folder",
         [](SettingsDialogTest& t) {
             // Add takes the relative path into the list; the refusal only comes when OK is
             // pressed.
             t.Type("folderPathEdit", "muzyka");
             t.Click("addButton");
         },
         "Ścieżka do folderu:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        c.edit(*this);
        Click("okButton");
        const auto box = AnswerBox();
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->Title, "Tolvex");
        EXPECT_TRUE(box->Text.contains(QString::fromUtf8(c.field))) << box->Text.toStdString();
        // A refused save writes nothing.
        EXPECT_FALSE(std::filesystem::exists(app_ / "conf/config.conf"));
        EXPECT_FALSE(dialog_.isNull());
        // Deleted before the next case opens a fresh dialog, so only one dialog exists at a time.
        delete dialog_.data();
    }
}

TEST_F(SettingsDialogTest, TheEditorAddsEditsAndRemovesRows) {
    Open();
    // Selecting a row edits it in place; it keeps its position.
    Select(1);
    EXPECT_TRUE(dialog_->Folders().EditMode());
    EXPECT_EQ(dialog_->Folders().EditIndex(), 1);
    // Edit mode fills the fields with the row's real password, though the list shows it masked.
    EXPECT_EQ(Fields(), (QStringList{"/srv/filmy", "filmy", "ola", "haslo"}));
    Type("linkNameEdit", "kino");
    Click("addButton");
    EXPECT_EQ(Row(1), (QStringList{"/srv/filmy", "kino", "ola", kMasked}));
    // The list shows the mask while the editor keeps the real password in its rows.
    EXPECT_EQ(dialog_->Folders().Rows()[1].Password, "haslo");
    EXPECT_FALSE(dialog_->Folders().EditMode());
    EXPECT_EQ(Fields(), (QStringList{"", "", "", ""}));

    // Empty fields are taken as typed.
    Click("addButton");
    ASSERT_EQ(List()->topLevelItemCount(), 3);
    // The row added from empty fields is appended as row 2.
    EXPECT_EQ(Row(2), (QStringList{"", "", "", ""}));

    // "Usuń" outside edit mode removes nothing; in edit mode the row being edited.
    Click("removeButton");
    // With the editor in add mode after the last add, Usuń leaves the count at 3.
    EXPECT_EQ(List()->topLevelItemCount(), 3);
    Select(0);
    Click("removeButton");
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    // Row 0 is removed and the "kino" row moves up to index 0.
    EXPECT_EQ(Row(0)[1], "kino");

    // Losing the selection keeps the editor as it is.
    Select(0);
    // Clearing the selection leaves edit mode and the fields as they were.
    List()->clearSelection();
    EXPECT_TRUE(dialog_->Folders().EditMode());
    EXPECT_EQ(Fields()[1], "kino");
}

TEST_F(SettingsDialogTest, TheFolderChooserSuggestsTheLastSegment) {
    Open();
    struct Case {
        QString chosen;
        QStringList fields;
    };
    const Case cases[] = {
        {"/srv/Filmy/Nowe", {"/srv/Filmy/Nowe", "Nowe", "", ""}},
        {"/srv/Filmy/Nowe/", {"/srv/Filmy/Nowe", "Nowe", "", ""}},
        {"/", {"/", "", "", ""}},
    };
    for (const Case& c : cases) {
        // Reset returns the editor to empty add mode between cases.
        dialog_->Folders().Reset();
        // The chooser is replaced by a function returning the case's path. It captures c by
        // reference, which holds because Click runs the chooser synchronously within the same
        // iteration.
        dialog_->Folders().SetFolderChooser([&](QWidget*) { return c.chosen; });
        Click("browseFolderButton");
        // A trailing slash is dropped before the last segment is taken. "/" has no segment, so the
        // link name stays empty.
        EXPECT_EQ(Fields(), c.fields);
    }
    Type("linkNameEdit", "zostaje");
    // An empty string stands for a cancelled chooser.
    dialog_->Folders().SetFolderChooser([](QWidget*) { return QString(); });
    Click("browseFolderButton");
    EXPECT_EQ(Fields()[1], "zostaje") << "cancelling changes nothing";
}

TEST_F(SettingsDialogTest, TransparencyFollowsItsBoxAndSlider) {
    Open();
    auto* box = Find<QCheckBox>("transparencyCheck");
    auto* slider = Find<QSlider>("transparencySlider");
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(slider->isEnabled());
    // With the box unchecked, the slider sits at 1 and is disabled.
    EXPECT_EQ(slider->value(), 1);
    EXPECT_EQ(box->text(), "P&rzezroczystość");
    box->setChecked(true);
    EXPECT_TRUE(slider->isEnabled());
    slider->setValue(200);
    EXPECT_EQ(box->text(), "P&rzezroczystość (200/255)");
    box->setChecked(false);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(box->text(), "P&rzezroczystość");
    Click("applyButton");
    // Unchecking the box saves MessageLayered=0, even though the slider was moved to 200.
    EXPECT_NE(ConfigFile().find("MessageLayered=0\r\n"), std::string::npos);
}

TEST_F(SettingsDialogTest, DefaultsFillTheControlsAndSaveNothing) {
    Hold([](app::Settings& held) {
        held.Icons = app::IconSet::Linux;
        held.ShowMessages = false;
        held.MessageSeconds = 9;
        held.MessageTransparency = 40;
        held.NoIP = true;
    });
    Open();
    // Defaults reset the options to port 8080, Windows icons and messages for 2 seconds. The
    // folder list is left alone, nothing is written, and the core keeps its 9 seconds.
    Click("defaultsButton");
    EXPECT_EQ(Find<QSpinBox>("portSpin")->value(), 8080);
    EXPECT_TRUE(Find<QRadioButton>("windowsIconsRadio")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>("messageCheck")->isChecked());
    EXPECT_EQ(Find<QSpinBox>("messageTimeSpin")->value(), 2);
    EXPECT_FALSE(Find<QCheckBox>("transparencyCheck")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>("noIPCheck")->isChecked());
    EXPECT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_FALSE(std::filesystem::exists(app_ / "conf/config.conf"));
    EXPECT_EQ(core_.CurrentSettings().MessageSeconds, 9);
}

TEST_F(SettingsDialogTest, OkSavesAndClosesCancelClosesWithoutSaving) {
    Open();
    Find<QCheckBox>("noIPCheck")->setChecked(true);
    Click("cancelButton");
    // Cancel deletes the dialog through WA_DeleteOnClose, whose deletion is posted, so the test
    // spins until the pointer is null.
    ASSERT_TRUE(SpinUntil([&] { return dialog_.isNull(); }));
    EXPECT_FALSE(std::filesystem::exists(app_ / "conf/config.conf"));
    EXPECT_TRUE(recorder_.Steps.empty());

    Open();
    Find<QCheckBox>("noIPCheck")->setChecked(true);
    Click("okButton");
    ASSERT_TRUE(SpinUntil([&] { return dialog_.isNull(); }));
    // Saving with NoIP on records a "launch no-ip" step first.
    EXPECT_EQ(recorder_.Steps.front(), "launch no-ip");
    EXPECT_NE(ConfigFile().find("NoIP=1\r\n"), std::string::npos);
}

// Enter is OK (the save closes the dialog), Escape is Anuluj; Enter in a field of the folder
// editor takes the row in instead of closing.
TEST_F(SettingsDialogTest, EnterSavesEscapeCancelsEnterInTheEditorAdds) {
    struct Case {
        const char* name;
        Qt::Key key;
        bool saved;
    };
    const Case cases[] = {{"Enter", Qt::Key_Return, true}, {"Escape", Qt::Key_Escape, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed before each case so its presence reflects that case alone.
        std::filesystem::remove(app_ / "conf/config.conf");
        Open();
        Find<QCheckBox>("noIPCheck")->setChecked(true);
        // The key goes to the port spin box, a field outside the folder editor.
        PressKey(Find<QSpinBox>("portSpin"), c.key);
        ASSERT_TRUE(SpinUntil([&] { return dialog_.isNull(); }));
        EXPECT_EQ(std::filesystem::exists(app_ / "conf/config.conf"), c.saved);
    }

    std::filesystem::remove(app_ / "conf/config.conf");
    Open();
    // Index 1 is the sharing tab holding the folder editor.
    Find<QTabWidget>("tabs")->setCurrentIndex(1);
    Type("folderPathEdit", "/srv/nowy");
    // Return in an editor field adds the row, which gives 3. The dialog stays open and nothing is
    // written.
    PressKey(Find<QLineEdit>("passwordEdit"), Qt::Key_Return);
    EXPECT_FALSE(dialog_.isNull());
    EXPECT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_FALSE(std::filesystem::exists(app_ / "conf/config.conf"));
}

TEST_F(SettingsDialogTest, PasswordsAreMaskedUnlessShown) {
    Open();
    auto* password = Find<QLineEdit>("passwordEdit");
    auto* show = Find<QCheckBox>("showPasswordCheck");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->accessibleName(), "Hasło:");
    EXPECT_EQ(show->text(), "Po&każ");
    show->setChecked(true);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    show->setChecked(false);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // A row without a password shows nothing in its place.
    EXPECT_EQ(Row(0)[3], "");
    EXPECT_EQ(Row(1)[3], kMasked);
}

TEST_F(SettingsDialogTest, EveryButtonHasItsMnemonic) {
    Open();
    for (QAbstractButton* button : dialog_->findChildren<QAbstractButton*>()) {
        // Buttons without text have no mnemonic to check.
        if (!button->text().isEmpty()) {
            EXPECT_TRUE(button->text().contains('&')) << button->objectName().toStdString();
        }
    }
    EXPECT_EQ(Find<QSpinBox>("portSpin")->accessibleName(), "Port:");
}

// Alt and a letter reaches every tab and every field: each tab's letters, the tab bar's and the
// buttons' below it are all different, and every field of the shared folders has its label's.
TEST_F(SettingsDialogTest, EveryTabAndFieldHasItsOwnAltKey) {
    Open();
    auto* tabs = Find<QTabWidget>("tabs");
    // Finds the character after the first '&', lowercased. It returns a null QChar when there is
    // no '&' or the '&' is the last character.
    const auto letter = [](const QString& caption) {
        const qsizetype at = caption.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < caption.size() ? caption.at(at + 1).toLower() : QChar();
    };
    for (int tab = 0; tab < tabs->count(); ++tab) {
        SCOPED_TRACE(tabs->tabText(tab).toStdString());
        tabs->setCurrentIndex(tab);
        // Letters are collected afresh for each tab. emplace reports a repeat with fresh false,
        // and place then points to the caption that took the letter first.
        std::map<QChar, QString> taken;
        const auto take = [&](const QString& caption) {
            const QChar key = letter(caption);
            EXPECT_FALSE(key.isNull()) << caption.toStdString() << " has no Alt key";
            if (!key.isNull()) {
                const auto [place, fresh] = taken.emplace(key, caption);
                EXPECT_TRUE(fresh) << caption.toStdString() << " and " << place->second.toStdString() << ": Alt+"
                                   << QString(key).toStdString();
            }
        };
        // Every tab caption counts on every tab, since the tab bar stays visible whichever tab is
        // open.
        for (int other = 0; other < tabs->count(); ++other) {
            take(tabs->tabText(other));
        }
        for (QAbstractButton* button : dialog_->findChildren<QAbstractButton*>()) {
            // Only visible buttons count, so controls on other tabs may reuse a letter.
            if (button->isVisible() && !button->text().isEmpty()) {
                take(button->text());
            }
        }
        for (QLabel* label : dialog_->findChildren<QLabel*>()) {
            // Only labels with a buddy give their letter to a field.
            if (label->isVisible() && label->buddy() != nullptr) {
                take(label->text());
            }
        }
    }
    tabs->setCurrentIndex(1);
    for (const char* field : {"folderPathEdit", "linkNameEdit", "loginEdit", "passwordEdit"}) {
        // Each shared-folder field needs a label pointing at it that carries an '&'. Its
        // accessible name must be plain text without one.
        QLineEdit* edit = Find<QLineEdit>(field);
        const auto labels = dialog_->findChildren<QLabel*>();
        const bool labelled = std::any_of(labels.begin(), labels.end(), [&](QLabel* label) {
            return label->buddy() == edit && label->text().contains(QLatin1Char('&'));
        });
        EXPECT_TRUE(labelled) << field;
        EXPECT_FALSE(edit->accessibleName().contains(QLatin1Char('&'))) << field;
    }
    EXPECT_EQ(Find<QLineEdit>("folderPathEdit")->accessibleName(), "Ścieżka do folderu:");
}

// It opens with the keyboard on the tab bar, and the focus shows there at once.
TEST_F(SettingsDialogTest, OpensWithVisibleFocusOnTheTabBar) {
    Open();
    // Focus arrives through window activation events, so the check spins for up to 2000 ms.
    dialog_->activateWindow();
    EXPECT_TRUE(SpinUntil([&] { return QApplication::focusWidget() == Find<QTabWidget>("tabs")->tabBar(); }, 2000));
    EXPECT_EQ(dialog_->focusWidget(), Find<QTabWidget>("tabs")->tabBar());
    // The dialog carries WA_KeyboardFocusChange, and Qt draws a focus frame when that attribute is
    // set.
    EXPECT_TRUE(dialog_->testAttribute(Qt::WA_KeyboardFocusChange));
}

// Escape (and the title bar) with shared folders added but not saved asks first; "Nie", the
// default, keeps editing; "Anuluj" is meant and drops them without asking.
TEST_F(SettingsDialogTest, EscapeAsksBeforeDroppingUnsavedFolders) {
    struct Case {
        const char* Name;
        bool Escape;           // Escape, or the "Anuluj" button
        bool Added;            // a row added before
        bool Asked;
    };
    // Only Escape after an added row asks. Escape with nothing added, or Anuluj, closes without a
    // box.
    const Case cases[] = {{"Escape, nothing added", true, false, false},
                          {"Escape, a row added", true, true, true},
                          {"Anuluj, a row added", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Open();
        Find<QTabWidget>("tabs")->setCurrentIndex(1);
        if (c.Added) {
            Type("folderPathEdit", "/srv/nowy");
            Type("linkNameEdit", "nowy");
            Click("addButton");
        }
        const auto leave = [&] {
            if (c.Escape) {
                // Escape is pressed on the folder list, a widget inside the dialog.
                PressKey(List(), Qt::Key_Escape);
            } else {
                Click("cancelButton");
            }
        };
        leave();
        if (c.Asked) {
            // The question box is shown asynchronously, so the test spins until it is visible and
            // answers it through its buttons.
            ASSERT_TRUE(SpinUntil([] { return testing::VisibleBox() != nullptr; }));
            QMessageBox* box = testing::VisibleBox();
            // No is the default button, so Enter in the box keeps editing.
            EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
            box->button(QMessageBox::No)->click();
            ASSERT_TRUE(SpinUntil([] { return testing::VisibleBox() == nullptr; }));
            EXPECT_FALSE(dialog_.isNull()) << "Nie keeps editing";
            EXPECT_EQ(List()->topLevelItemCount(), 3);
            // Leaving a second time asks again, and Yes then closes the dialog.
            leave();
            ASSERT_TRUE(SpinUntil([] { return testing::VisibleBox() != nullptr; }));
            testing::VisibleBox()->button(QMessageBox::Yes)->click();
        } else {
            // For the cases that must not ask, AnswerBox(200) has to find no box.
            EXPECT_FALSE(AnswerBox(200).has_value());
        }
        ASSERT_TRUE(SpinUntil([&] { return dialog_.isNull(); }));
        // Whichever way the dialog closed, the core still holds the two held folders and no folder
        // file was written.
        EXPECT_EQ(core_.SettingsForEditing().Folders.size(), 2u);
        EXPECT_FALSE(std::filesystem::exists(app_ / "conf/httpd.addr.conf"));
    }
}

// The folder chooser starts at the desktop folder, or at home where there is none.
TEST_F(SettingsDialogTest, TheFolderChooserStartsAtHomeWithoutADesktopFolder) {
    testing::TempFolder home;
    // HOME and XDG_CONFIG_HOME point into a fresh folder for this scope, so the lookup sees no
    // real desktop folder.
    testing::ScopedEnv homeVariable("HOME", home.Path().c_str());
    testing::ScopedEnv config("XDG_CONFIG_HOME", (home / ".config").c_str());
    // With no Desktop folder under home, the chooser starts at home itself.
    EXPECT_EQ(FolderEditor::ChooserStart(), QString::fromStdString(home.Path()));
    std::filesystem::create_directories(home / "Desktop");
    // Once a Desktop folder exists, it becomes the start.
    EXPECT_EQ(FolderEditor::ChooserStart(), QString::fromStdString(home / "Desktop"));
}

// The hint shows the link at the address the port gives, following the port as edited.
TEST_F(SettingsDialogTest, TheLinkHintShowsTheRealAddressWithItsPort) {
    Open();
    auto* hint = Find<QLabel>("linkNameHelp");
    // Any host followed by the held port 8181 and the sample link.
    EXPECT_THAT(hint->text().toStdString(), ::testing::MatchesRegex(".*: http://[^/]+:8181/moj_folder/"));
    EXPECT_FALSE(hint->text().contains("twój_IP"));
    // The hint follows the spin box as it is edited, before anything is saved.
    Find<QSpinBox>("portSpin")->setValue(8282);
    EXPECT_THAT(hint->text().toStdString(), ::testing::EndsWith(":8282/moj_folder/"));
}

// A login typed while HTTPS is off is warned about in one line: it would cross the network
// readable.
TEST_F(SettingsDialogTest, ALoginWithoutHttpsIsWarnedAbout) {
    struct Case {
        int HttpsPort;
        const char* Login;
        bool Warned;
    };
    // Only a non-blank login with HTTPS port 0 warns. A login of spaces does not warn, and neither
    // does a login with HTTPS on port 8443.
    const Case cases[] = {{0, "", false}, {0, "jan", true}, {0, "  ", false}, {8443, "jan", false}};
    Open();
    Find<QTabWidget>("tabs")->setCurrentIndex(1);
    auto* warning = Find<QLabel>("loginWarning");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.HttpsPort << " '" << c.Login << "'");
        // The HTTPS port is changed on another tab, yet the warning on the sharing tab follows it
        // at once.
        Find<QSpinBox>("httpsPortSpin")->setValue(c.HttpsPort);
        Type("loginEdit", QString::fromUtf8(c.Login));
        EXPECT_EQ(warning->isVisible(), c.Warned);
    }
    EXPECT_THAT(warning->text().toStdString(), ::testing::HasSubstr("jawnie"));
    // Choosing a row with a login warns as typing one does.
    Find<QSpinBox>("httpsPortSpin")->setValue(0);
    // Row 1 has the login "ola", so selecting it shows the warning just as typing a login does.
    Select(1);
    EXPECT_TRUE(warning->isVisible());
}

}  // namespace
}  // namespace tolvex::ui
