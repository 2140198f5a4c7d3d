#pragma once

#include <QWidget>

#include "app/Settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tolvex::ui {

// The "HTTPS" tab of the settings: the port, where the certificate comes from with that
// source's fields (the others are greyed out), the fingerprint a visitor checks the
// certificate by, and what plain HTTP may still do.
class HttpsSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit HttpsSettingsTab(QWidget* parent = nullptr);

    app::HttpsSettings Values() const;
    // fingerprint: the SHA-256 fingerprint of the certificate in use; "" when there is none.
    void Show(const app::HttpsSettings& values, const QString& fingerprint);
    // The fingerprint alone: the certificate changes when the settings are applied, and an ACME
    // certificate arrives later.
    void ShowFingerprint(const QString& fingerprint);
    // The fingerprint as shown: in two lines that joined give it back.
    static QString FingerprintLines(const QString& fingerprint);

signals:
    // The HTTPS port as edited; 0: HTTPS off.
    void PortChanged(int port);

private:
    void FollowSource();
    // A file chooser for the field, starting where its path points.
    void ChooseFile(QLineEdit* field, const QString& title);

    QSpinBox* port_ = nullptr;
    QRadioButton* generated_ = nullptr;
    QRadioButton* files_ = nullptr;
    QRadioButton* acme_ = nullptr;
    QLineEdit* certificateFile_ = nullptr;
    QLineEdit* keyFile_ = nullptr;
    QPushButton* chooseCertificate_ = nullptr;
    QPushButton* chooseKey_ = nullptr;
    QLineEdit* domain_ = nullptr;
    QLineEdit* directory_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLabel* fingerprint_ = nullptr;
    QCheckBox* loginsOnly_ = nullptr;
    QCheckBox* redirectAll_ = nullptr;
};

}  // namespace tolvex::ui
