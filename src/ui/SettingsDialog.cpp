/*
 * Builds the "Ustawienia" dialog with three tabs: a general tab made here, the shared-folder
 * editor and the HTTPS tab. Show puts a SettingsValues into the controls and Values reads them
 * back, so the two must stay field-for-field in step. OK and Zastosuj both go through Save, which
 * checks the values with app::CheckSettings before handing them to AppCore::ApplySettings. The
 * constructor must build every tab before anything reads or connects their controls, and Show,
 * called last, fills them from the settings the core holds in memory. A repeating timer keeps the
 * HTTPS tab's certificate fingerprint current.
 */
#include "ui/SettingsDialog.h"

#include <chrono>
#include <exception>

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppCore.h"
#include "platform/NetworkAddresses.h"
#include "ui/Artwork.h"
#include "ui/CoreText.h"
#include "ui/FolderEditor.h"
#include "ui/HttpsSettingsTab.h"
#include "ui/LinkLabel.h"
#include "ui/MakerAddresses.h"
#include "ui/MessageBoxes.h"
#include "ui/NumberField.h"
#include "ui/WindowSizing.h"

namespace tolvex::ui {
namespace {

// The caption with no level in it, used while the box is unticked. It keeps the same "&r" mnemonic
// as the caption with the level, so Alt+R works in both states.
const QString kTransparencyCaption = QStringLiteral("P&rzezroczystość");

}  // namespace

SettingsDialog::SettingsDialog(app::AppCore& core, QWidget* parent) : QDialog(parent), core_(core) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Ustawienia"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(ArtworkIcon(QStringLiteral("menu/settings.svg")));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    // Alt and a letter no field of any tab uses: the tab bar is there whichever tab shows.
    tabs_->addTab(BuildSettingsTab(), QStringLiteral("Ustawie&nia"));
    folders_ = new FolderEditor(this);
    tabs_->addTab(folders_, QStringLiteral("U&dostępnianie"));
    https_ = new HttpsSettingsTab(this);
    tabs_->addTab(https_, QStringLiteral("HTTP&S"));

    // The shared folders' tab follows the ports as edited: the address in its hint, and the
    // warning for a login without HTTPS.
    connect(https_, &HttpsSettingsTab::PortChanged, folders_, [this](int port) { folders_->SetHttpsOn(port != 0); });
    // port_ exists only once BuildSettingsTab has run above, so this connection must come after
    // the tabs are added. From then on, each edit of the port recomputes the visitor address shown
    // in the folders tab.
    connect(port_, &QSpinBox::valueChanged, this, &SettingsDialog::ShowVisitorAddress);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("buttons"));
    // Adds a button with its role and gives it an object name, so each button can be found by
    // name.
    const auto add = [buttons](const char* name, const QString& caption, QDialogButtonBox::ButtonRole role) {
        QPushButton* button = buttons->addButton(caption, role);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    QPushButton* defaults = add("defaultsButton", QStringLiteral("Do&myślne"), QDialogButtonBox::ResetRole);
    defaults->setToolTip(QStringLiteral("Przywraca domyślne ustawienia; udostępnione foldery zostają."));
    QPushButton* ok = add("okButton", QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = add("cancelButton", QStringLiteral("&Anuluj"), QDialogButtonBox::RejectRole);
    QPushButton* apply = add("applyButton", QStringLiteral("&Zastosuj"), QDialogButtonBox::ApplyRole);
    ok->setDefault(true);
    // Only the AcceptRole button (OK) emits accepted. It goes to the overridden accept, which
    // closes the dialog only when Save succeeds.
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    // "Anuluj" is meant: it drops the changes without asking; Escape and the title bar ask first.
    connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    // The defaults are built from the current Values, so the folder rows pass through unchanged.
    // Show then leaves the folder editor alone, and nothing is saved until OK or Zastosuj.
    connect(defaults, &QPushButton::clicked, this, [this] { Show(app::DefaultSettings(Values())); });
    connect(apply, &QPushButton::clicked, this, &SettingsDialog::Apply);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addWidget(buttons);

    // Filling the port may emit valueChanged and so call ShowVisitorAddress, which needs folders_.
    // That is why this call comes after every tab exists.
    Show(core_.SettingsForEditing());
    tabs_->setCurrentIndex(0);
    // It opens with the keyboard on the tab bar, and shows it there as after a Tab key (Qt
    // draws no focus for the focus a window gets when it becomes active).
    tabs_->tabBar()->setFocus(Qt::TabFocusReason);
    // Makes Qt draw the focus frame, as it does after keyboard navigation.
    setAttribute(Qt::WA_KeyboardFocusChange);
    // The filter catches the first FocusIn the tab bar actually receives, which can arrive only
    // when the window becomes active.
    tabs_->tabBar()->installEventFilter(this);
    // A certificate from an ACME authority comes a while after Zastosuj.
    auto* fingerprintCheck = new QTimer(this);
    connect(fingerprintCheck, &QTimer::timeout, this, &SettingsDialog::ShowFingerprint);
    // Polls every 2 s for the lifetime of the dialog. The timer is parented to the dialog, so it
    // stops when the dialog is destroyed.
    fingerprintCheck->start(std::chrono::seconds(2));
    // Sizes the window only after every tab holds its controls and values.
    FitToContents(*this);
}

void SettingsDialog::accept() {
    // On a refused value or a failed step, Save has already shown the message, and the dialog
    // stays open for correction.
    if (Save()) {
        QDialog::accept();
    }
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabs_->tabBar() && event->type() == QEvent::FocusIn) {
        // Runs once: the filter removes itself, sets the attribute again and repaints the bar so
        // the focus frame shows. Later focus changes are left to Qt.
        tabs_->tabBar()->removeEventFilter(this);
        setAttribute(Qt::WA_KeyboardFocusChange);
        tabs_->tabBar()->update();
    }
    return QDialog::eventFilter(watched, event);
}

void SettingsDialog::reject() {
    // Folders added or changed but not saved are not dropped by a stray Escape.
    if (folders_->Rows() == core_.SettingsForEditing().Folders) {
        QDialog::reject();
        return;
    }
    // The lambda, which closes the dialog, runs only when the question is confirmed.
    AskBox(this, ProgramBoxTitle(),
           QStringLiteral("Zmiany w udostępnionych folderach nie zostały zapisane. Zamknąć ustawienia bez zapisywania?"),
           [this] { QDialog::reject(); });
}

QWidget* SettingsDialog::BuildSettingsTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("settingsTab"));

    auto* server = new QGroupBox(QStringLiteral("Serwer"), tab);
    autostartCheck_ = new QCheckBox(QStringLiteral("&Uruchamiaj przy starcie systemu"), server);
    autostartCheck_->setObjectName(QStringLiteral("autostartCheck"));
    QLabel* portLabel = nullptr;
    // NumberField hands back the spin box and, through the last argument, its label, which goes
    // into the grid beside it.
    port_ = NumberField("portSpin", QStringLiteral("&Port:"), server, &portLabel);
    auto* iconsLabel = new QLabel(QStringLiteral("Zestaw ikon:"), server);
    windowsIcons_ = new QRadioButton(QStringLiteral("&Windows"), server);
    windowsIcons_->setObjectName(QStringLiteral("windowsIconsRadio"));
    linuxIcons_ = new QRadioButton(QStringLiteral("&Linux"), server);
    linuxIcons_->setObjectName(QStringLiteral("linuxIconsRadio"));
    // Makes the two radio buttons exclusive; the group is owned by the group box.
    auto* iconGroup = new QButtonGroup(server);
    iconGroup->addButton(windowsIcons_);
    iconGroup->addButton(linuxIcons_);
    const QString routerCaption = QStringLiteral("O&twieraj port na routerze (UPnP / NAT-PMP)");
    routerPortsCheck_ = new QCheckBox(routerCaption, server);
    routerPortsCheck_->setObjectName(QStringLiteral("routerPortsCheck"));
    // The accessible name drops the mnemonic marker. For example, "O&twieraj port…" is read as
    // "Otwieraj port…".
    routerPortsCheck_->setAccessibleName(QString(routerCaption).remove(QLatin1Char('&')));
    auto* serverGrid = new QGridLayout(server);
    serverGrid->addWidget(autostartCheck_, 0, 0, 1, 4);
    serverGrid->addWidget(portLabel, 1, 0);
    serverGrid->addWidget(port_, 1, 1);
    serverGrid->addWidget(iconsLabel, 2, 0);
    serverGrid->addWidget(windowsIcons_, 2, 1);
    serverGrid->addWidget(linuxIcons_, 2, 2);
    serverGrid->addWidget(routerPortsCheck_, 3, 0, 1, 4);
    serverGrid->setColumnStretch(3, 1);

    auto* messages = new QGroupBox(QStringLiteral("Wyświetlanie informacji"), tab);
    messageCheck_ = new QCheckBox(
        QStringLiteral("Po&kazuj wysuwane informacje podczas startu, stopu i restartu serwera"), messages);
    messageCheck_->setObjectName(QStringLiteral("messageCheck"));
    QLabel* timeLabel = nullptr;
    messageTime_ = NumberField("messageTimeSpin", QStringLiteral("&Czas wyświetlania informacji (w sekundach):"),
                               messages, &timeLabel);
    transparencyCheck_ = new QCheckBox(kTransparencyCaption, messages);
    transparencyCheck_->setObjectName(QStringLiteral("transparencyCheck"));
    transparency_ = new QSlider(Qt::Horizontal, messages);
    transparency_->setObjectName(QStringLiteral("transparencySlider"));
    transparency_->setAccessibleName(QStringLiteral("Przezroczystość"));
    // The slider never holds 0, because 0 in the settings means transparency is off (see Values).
    // It starts at 1 and disabled until the box is ticked.
    transparency_->setRange(1, 255);
    transparency_->setValue(1);
    transparency_->setEnabled(false);
    connect(transparencyCheck_, &QCheckBox::toggled, this, [this](bool ticked) {
        transparency_->setEnabled(ticked);
        if (!ticked) {
            transparencyCheck_->setText(kTransparencyCaption);
        }
    });
    // Each slider move rewrites the caption. For example, a value of 128 gives "P&rzezroczystość
    // (128/255)".
    connect(transparency_, &QSlider::valueChanged, this, &SettingsDialog::SetTransparencyCaption);
    auto* messageGrid = new QGridLayout(messages);
    messageGrid->addWidget(messageCheck_, 0, 0, 1, 3);
    messageGrid->addWidget(timeLabel, 1, 0);
    messageGrid->addWidget(messageTime_, 1, 1);
    messageGrid->addWidget(transparencyCheck_, 2, 0);
    messageGrid->addWidget(transparency_, 2, 1, 1, 2);
    messageGrid->setColumnStretch(2, 1);

    auto* domains = new QGroupBox(QStringLiteral("Domeny"), tab);
    noIPCheck_ = new QCheckBox(QStringLiteral("Uruchamiaj program No-&IP przy starcie"), domains);
    noIPCheck_->setObjectName(QStringLiteral("noIPCheck"));
    auto* register_ =
        new LinkLabel(QStringLiteral("Rejestracja w systemie No-IP"), QUrl(QString::fromLatin1(kNoIPSignUp)), domains);
    register_->setObjectName(QStringLiteral("noIPRegistrationLink"));
    auto* domainRow = new QHBoxLayout(domains);
    domainRow->addWidget(noIPCheck_);
    domainRow->addStretch();
    domainRow->addWidget(register_);

    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(server);
    layout->addWidget(messages);
    layout->addWidget(domains);
    layout->addStretch();
    return tab;
}

void SettingsDialog::SetTransparencyCaption() {
    transparencyCheck_->setText(QStringLiteral("P&rzezroczystość (%1/255)").arg(transparency_->value()));
}

void SettingsDialog::Show(const app::SettingsValues& values) {
    const app::Settings& options = values.Options;
    autostartCheck_->setChecked(options.Autostart);
    // setValue signals only when the value changes, so the visitor address is also refreshed
    // explicitly below.
    port_->setValue(options.Port);
    routerPortsCheck_->setChecked(options.RouterPorts);
    windowsIcons_->setChecked(options.Icons == app::IconSet::Windows);
    linuxIcons_->setChecked(options.Icons == app::IconSet::Linux);
    messageCheck_->setChecked(options.ShowMessages);
    messageTime_->setValue(options.MessageSeconds);
    // A level of 0 means off: the box is unticked and the slider goes back to 1. Any other level
    // ticks the box and moves the slider.
    transparencyCheck_->setChecked(options.MessageTransparency != 0);
    if (options.MessageTransparency != 0) {
        transparency_->setValue(options.MessageTransparency);
        // Also when the level equals the slider's position and no change is signalled.
        SetTransparencyCaption();
    } else {
        transparency_->setValue(1);
        transparencyCheck_->setText(kTransparencyCaption);
    }
    noIPCheck_->setChecked(options.NoIP);
    // The HTTPS tab gets its settings together with the fingerprint the core currently reports.
    https_->Show(options.Https, FromCoreText(core_.HttpsFingerprint()));
    // The same flag that the PortChanged connection keeps up to date while the HTTPS tab is
    // edited.
    folders_->SetHttpsOn(options.Https.On());
    ShowVisitorAddress();
    // The same rows as before keep the editor as it is ("Domyślne" leaves the folders alone).
    if (values.Folders != folders_->Rows()) {
        folders_->SetRows(values.Folders);
    }
}

app::SettingsValues SettingsDialog::Values() const {
    app::SettingsValues values;
    app::Settings& options = values.Options;
    options.Autostart = autostartCheck_->isChecked();
    options.Port = port_->value();
    // Any state but the Windows radio ticked is read as the Linux set.
    options.Icons = windowsIcons_->isChecked() ? app::IconSet::Windows : app::IconSet::Linux;
    options.ShowMessages = messageCheck_->isChecked();
    options.MessageSeconds = messageTime_->value();
    // An unticked box is stored as 0. A ticked box stores the slider's level, from 1 to 255.
    options.MessageTransparency = transparencyCheck_->isChecked() ? transparency_->value() : 0;
    options.NoIP = noIPCheck_->isChecked();
    options.RouterPorts = routerPortsCheck_->isChecked();
    options.Https = https_->Values();
    values.Folders = folders_->Rows();
    return values;
}

void SettingsDialog::Apply() {
    // The folder editor is reset first and Save runs after it. The reset happens even when Save
    // then refuses the values.
    folders_->Reset();
    Save();
}

void SettingsDialog::ShowVisitorAddress() {
    // While the server runs on the port shown, the address it really has (also a port the
    // system chose); otherwise the one the port as edited will give.
    const std::string running = core_.VisitorAddress();
    // A port of 0 also counts as the same, since the running server's address then carries the
    // port the system chose. For example, listening on 8080 with 9090 in the field gives the
    // address built for 9090. With 8080 or 0 in the field, the running address is shown.
    const bool samePort = core_.ListeningPort() == port_->value() || port_->value() == 0;
    folders_->SetVisitorAddress(FromCoreText(!running.empty() && samePort
                                                 ? running
                                                 : platform::VisitorUrl(platform::LocalNetworkAddresses(), port_->value())));
}

void SettingsDialog::ShowFingerprint() { https_->ShowFingerprint(FromCoreText(core_.HttpsFingerprint())); }

bool SettingsDialog::Save() {
    const app::SettingsValues values = Values();
    // A refusal carries the text to show. Nothing is passed to the core in that case.
    if (const auto refusal = app::CheckSettings(values)) {
        OpenBox(this, QMessageBox::Warning, ProgramBoxTitle(), FromCoreText(*refusal));
        return false;
    }
    try {
        core_.ApplySettings(values);
        // Shows the new fingerprint at once rather than at the timer's next tick.
        ShowFingerprint();
        return true;
    } catch (const std::exception& error) {
        // The steps before the failed one stay done; the dialog stays open.
        OpenBox(this, QMessageBox::Critical, ErrorBoxTitle(), FromCoreText(error.what()));
        return false;
    }
}

}  // namespace tolvex::ui
