/*
 * A settings tab for HTTPS: the port, two redirect checkboxes, and a certificate source picked by
 * three exclusive radio buttons, with path fields for PEM files and domain, directory and e-mail
 * fields for ACME. Values() reads the widgets into an app::HttpsSettings, and Show() writes one
 * back along with the current fingerprint. FollowSource keeps only the fields of the checked
 * source enabled. It runs on every radio toggle, at the end of construction and at the end of
 * Show, so the enabled state follows the source however it was set.
 */
#include "ui/HttpsSettingsTab.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

#include "ui/CoreText.h"
#include "ui/NumberField.h"

namespace tolvex::ui {
namespace {

// Builds a line edit and its caption label, making the label the field's buddy so that Alt and the
// underlined letter focus the field. The accessible name is the caption with its '&' removed:
// "Plik &klucza:" becomes "Plik klucza:". labelOut must point to a variable, because the caller
// places the label in a grid itself.
QLineEdit* TextField(const char* name, const QString& caption, QWidget* parent, QLabel** labelOut) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    auto* label = new QLabel(caption, parent);
    label->setBuddy(field);
    *labelOut = label;
    return field;
}

// The accessible name is given separately because both buttons carry the caption "Wybierz…", which
// alone would not tell a screen reader which file each one chooses.
QPushButton* ChooseButton(const char* name, const QString& caption, const QString& accessibleName, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(accessibleName);
    return button;
}

// Leading and trailing whitespace is trimmed before conversion, so a path pasted with a trailing
// space is stored without it.
std::string ToUtf8(const QLineEdit* field) { return ToCoreText(field->text().trimmed()); }

}  // namespace

HttpsSettingsTab::HttpsSettingsTab(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("httpsTab"));

    auto* server = new QGroupBox(QStringLiteral("Serwer HTTPS"), this);
    QLabel* portLabel = nullptr;
    port_ = NumberField("httpsPortSpin", QStringLiteral("Port &HTTPS:"), server, &portLabel);
    // Each change of the spin box's value is passed on through PortChanged as it happens, not only
    // when the settings are read.
    connect(port_, &QSpinBox::valueChanged, this, &HttpsSettingsTab::PortChanged);
    auto* portHint = new QLabel(QStringLiteral("0 wyłącza HTTPS; zwykle 443 albo 8443"), server);
    portHint->setObjectName(QStringLiteral("httpsPortHint"));
    // The placeholder colour keeps the hint visually apart from the value beside it.
    portHint->setForegroundRole(QPalette::PlaceholderText);
    loginsOnly_ = new QCheckBox(QStringLiteral("Loginy &tylko przez HTTPS"), server);
    loginsOnly_->setObjectName(QStringLiteral("loginsOnlyCheck"));
    loginsOnly_->setToolTip(
        QStringLiteral("Folder chroniony loginem otwierany przez HTTP zostaje przekierowany na HTTPS, "
                       "więc login i hasło nigdy nie są wysyłane jawnie."));
    redirectAll_ = new QCheckBox(QStringLiteral("&Przekierowuj wszystko na HTTPS"), server);
    redirectAll_->setObjectName(QStringLiteral("redirectAllCheck"));
    auto* serverGrid = new QGridLayout(server);
    serverGrid->addWidget(portLabel, 0, 0);
    serverGrid->addWidget(port_, 0, 1);
    serverGrid->addWidget(portHint, 0, 2);
    serverGrid->addWidget(loginsOnly_, 1, 0, 1, 3);
    serverGrid->addWidget(redirectAll_, 2, 0, 1, 3);
    // The hint column takes all spare width, so the label and spin box keep their natural sizes.
    serverGrid->setColumnStretch(2, 1);

    auto* certificate = new QGroupBox(QStringLiteral("Certyfikat"), this);
    generated_ = new QRadioButton(QStringLiteral("&Wygenerowany przez program (samopodpisany)"), certificate);
    generated_->setObjectName(QStringLiteral("generatedRadio"));
    files_ = new QRadioButton(QStringLiteral("Z p&lików (PEM)"), certificate);
    files_->setObjectName(QStringLiteral("filesRadio"));
    acme_ = new QRadioButton(QStringLiteral("Z &urzędu certyfikacji ACME (np. Let's Encrypt)"), certificate);
    acme_->setObjectName(QStringLiteral("acmeRadio"));
    auto* sources = new QButtonGroup(certificate);
    // A change of source emits toggled from both the button turning off and the one turning on.
    // FollowSource therefore runs twice, and the second call sets the same states as the first.
    for (QRadioButton* source : {generated_, files_, acme_}) {
        sources->addButton(source);
        connect(source, &QRadioButton::toggled, this, &HttpsSettingsTab::FollowSource);
    }

    QLabel* certificateLabel = nullptr;
    certificateFile_ =
        TextField("certificateFileEdit", QStringLiteral("Plik ce&rtyfikatu:"), certificate, &certificateLabel);
    chooseCertificate_ = ChooseButton("chooseCertificateButton", QStringLiteral("Wy&bierz…"),
                                      QStringLiteral("Wybierz plik certyfikatu"), certificate);
    QLabel* keyLabel = nullptr;
    keyFile_ = TextField("keyFileEdit", QStringLiteral("Plik &klucza:"), certificate, &keyLabel);
    chooseKey_ = ChooseButton("chooseKeyButton", QStringLiteral("W&ybierz…"), QStringLiteral("Wybierz plik klucza"),
                              certificate);
    connect(chooseCertificate_, &QPushButton::clicked, this,
            [this] { ChooseFile(certificateFile_, QStringLiteral("Wybieranie pliku certyfikatu")); });
    connect(chooseKey_, &QPushButton::clicked, this,
            [this] { ChooseFile(keyFile_, QStringLiteral("Wybieranie pliku klucza")); });

    QLabel* domainLabel = nullptr;
    domain_ = TextField("acmeDomainEdit", QStringLiteral("Dom&ena:"), certificate, &domainLabel);
    domain_->setPlaceholderText(QStringLiteral("mojadomena.ddns.net"));
    QLabel* directoryLabel = nullptr;
    directory_ = TextField("acmeDirectoryEdit", QStringLiteral("Adres katalo&gu ACME:"), certificate, &directoryLabel);
    QLabel* emailLabel = nullptr;
    email_ = TextField("acmeEmailEdit", QStringLiteral("E-ma&il:"), certificate, &emailLabel);
    email_->setPlaceholderText(QStringLiteral("nieobowiązkowy"));

    // Whole and selectable (by mouse and keyboard): the owner copies it to tell visitors what
    // to compare; in two lines so that it is never cut.
    const QString fingerprintCaption = QStringLiteral("Odcisk certy&fikatu (SHA-256):");
    auto* fingerprintLabel = new QLabel(fingerprintCaption, certificate);
    fingerprint_ = new QLabel(certificate);
    fingerprint_->setObjectName(QStringLiteral("fingerprintText"));
    fingerprint_->setAccessibleName(QString(fingerprintCaption).remove(QLatin1Char('&')));
    // A fixed-width face, in the size of the desktop's font.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(fingerprint_->font().pointSizeF());
    fingerprint_->setFont(fixed);
    fingerprint_->setTextFormat(Qt::PlainText);
    fingerprint_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    fingerprint_->setFocusPolicy(Qt::StrongFocus);
    // Room for a whole fingerprint from the start: the window need not grow when one comes.
    const QString widest = FingerprintLines(QStringList(32, QStringLiteral("DD")).join(QLatin1Char(':')));
    fingerprint_->setMinimumSize(fingerprint_->fontMetrics().size(0, widest));
    fingerprintLabel->setBuddy(fingerprint_);
    auto* fingerprintUse = new QLabel(
        QStringLiteral("Odwiedzający porównuje ten odcisk z odciskiem certyfikatu, który pokazuje jego "
                       "przeglądarka: gdy są takie same, połączył się z tym serwerem, a nie z podstawionym."),
        certificate);
    fingerprintUse->setObjectName(QStringLiteral("fingerprintUse"));
    fingerprintUse->setWordWrap(true);

    auto* grid = new QGridLayout(certificate);
    // row advances after the last widget of each grid row. Inserting a row means adding widgets
    // with row++ on its final one.
    int row = 0;
    grid->addWidget(generated_, row++, 0, 1, 3);
    grid->addWidget(files_, row++, 0, 1, 3);
    grid->addWidget(certificateLabel, row, 0);
    grid->addWidget(certificateFile_, row, 1);
    grid->addWidget(chooseCertificate_, row++, 2);
    grid->addWidget(keyLabel, row, 0);
    grid->addWidget(keyFile_, row, 1);
    grid->addWidget(chooseKey_, row++, 2);
    grid->addWidget(acme_, row++, 0, 1, 3);
    grid->addWidget(domainLabel, row, 0);
    grid->addWidget(domain_, row++, 1, 1, 2);
    grid->addWidget(directoryLabel, row, 0);
    grid->addWidget(directory_, row++, 1, 1, 2);
    grid->addWidget(emailLabel, row, 0);
    grid->addWidget(email_, row++, 1, 1, 2);
    // The label is aligned to the top because the fingerprint beside it spans two lines.
    grid->addWidget(fingerprintLabel, row, 0, Qt::AlignTop);
    grid->addWidget(fingerprint_, row++, 1, 1, 2);
    grid->addWidget(fingerprintUse, row++, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(server);
    layout->addWidget(certificate);
    layout->addStretch();

    // Generated is the starting source, so the file and ACME fields begin disabled until Show says
    // otherwise.
    generated_->setChecked(true);
    FollowSource();
}

app::HttpsSettings HttpsSettingsTab::Values() const {
    app::HttpsSettings values;
    values.Port = port_->value();
    // Files wins over ACME if both were checked, and Generated is the answer whenever neither is.
    values.Source = files_->isChecked()  ? app::CertificateSource::Files
                    : acme_->isChecked() ? app::CertificateSource::Acme
                                         : app::CertificateSource::Generated;
    values.CertificateFile = ToUtf8(certificateFile_);
    values.KeyFile = ToUtf8(keyFile_);
    values.AcmeDomain = ToUtf8(domain_);
    values.AcmeDirectory = ToUtf8(directory_);
    values.AcmeEmail = ToUtf8(email_);
    values.LoginsOnly = loginsOnly_->isChecked();
    values.RedirectAll = redirectAll_->isChecked();
    return values;
}

void HttpsSettingsTab::Show(const app::HttpsSettings& values, const QString& fingerprint) {
    // Each radio button is set from the source it stands for; the button group unchecks whichever
    // was checked before.
    port_->setValue(values.Port);
    generated_->setChecked(values.Source == app::CertificateSource::Generated);
    files_->setChecked(values.Source == app::CertificateSource::Files);
    acme_->setChecked(values.Source == app::CertificateSource::Acme);
    certificateFile_->setText(FromCoreText(values.CertificateFile));
    keyFile_->setText(FromCoreText(values.KeyFile));
    domain_->setText(FromCoreText(values.AcmeDomain));
    directory_->setText(FromCoreText(values.AcmeDirectory));
    email_->setText(FromCoreText(values.AcmeEmail));
    loginsOnly_->setChecked(values.LoginsOnly);
    redirectAll_->setChecked(values.RedirectAll);
    ShowFingerprint(fingerprint);
    // FollowSource is called here as well, so the enabled fields match the source even when no
    // toggled signal fired, as when the source is unchanged.
    FollowSource();
}

void HttpsSettingsTab::ShowFingerprint(const QString& fingerprint) {
    // An empty fingerprint shows a note that there is no certificate instead of a blank field.
    const QString shown = fingerprint.isEmpty() ? QStringLiteral("(brak certyfikatu)") : FingerprintLines(fingerprint);
    // Unchanged text keeps the owner's selection.
    if (fingerprint_->text() != shown) {
        fingerprint_->setText(shown);
    }
}

QString HttpsSettingsTab::FingerprintLines(const QString& fingerprint) {
    // "AB:CD:..." of 32 bytes: the first 16 with their colons on the first line, so that the two
    // lines joined are the fingerprint again.
    constexpr int kFirstLine = 16 * 3;
    // A text of at most 48 characters is returned as it is. A full 95-character fingerprint
    // becomes 48 characters ending in a colon, a line break, then the remaining 47.
    if (fingerprint.size() <= kFirstLine) {
        return fingerprint;
    }
    return fingerprint.left(kFirstLine) + QLatin1Char('\n') + fingerprint.mid(kFirstLine);
}

void HttpsSettingsTab::FollowSource() {
    const bool files = files_->isChecked();
    // The path fields and both choose buttons are enabled only for the file source.
    for (QWidget* field : {static_cast<QWidget*>(certificateFile_), static_cast<QWidget*>(keyFile_),
                           static_cast<QWidget*>(chooseCertificate_), static_cast<QWidget*>(chooseKey_)}) {
        field->setEnabled(files);
    }
    const bool acme = acme_->isChecked();
    for (QLineEdit* field : {domain_, directory_, email_}) {
        field->setEnabled(acme);
    }
}

void HttpsSettingsTab::ChooseFile(QLineEdit* field, const QString& title) {
    // The dialog opens in the folder of the path already typed. A relative path is resolved
    // against the working directory, and an empty field leaves the start folder to the dialog.
    const QString start = field->text().isEmpty() ? QString() : QFileInfo(field->text()).absolutePath();
    const QString chosen = QFileDialog::getOpenFileName(
        this, title, start, QStringLiteral("Pliki PEM (*.pem *.crt *.key);;Wszystkie pliki (*)"));
    // A cancelled dialog returns an empty string, so the field keeps its previous text.
    if (!chosen.isEmpty()) {
        field->setText(chosen);
    }
}

}  // namespace tolvex::ui
