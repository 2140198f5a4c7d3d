#pragma once

#include <QImage>
#include <QLabel>
#include <QString>
#include <QDialog>
#include <QPushButton>

namespace tolvex::ui {

// The address as a QR code, black on white whatever the theme (a phone's camera reads it
// best that way), with a quiet zone of four modules; a null image when it cannot be encoded.
QImage AddressQrImage(const QString& address, int moduleSize);

// "Kod QR": the server's address as a QR code and as text, for a phone on the same network;
// with an internet address, a button switches to it (for a phone anywhere) and back.
class AddressQrWindow final : public QDialog {
    Q_OBJECT
public:
    explicit AddressQrWindow(const QString& address, const QString& internetAddress = QString(),
                             QWidget* parent = nullptr);

    QLabel* CodeLabel() const { return code_; }
    QLabel* AddressLabel() const { return address_; }
    // "Adres w &internecie" / "Adres w sieci &lokalnej"; hidden without an internet address.
    QPushButton* SwitchButton() const { return switch_; }
    // The local address it opened with (what the menu compares with the core's).
    const QString& LocalAddress() const { return local_; }

private:
    void Show(const QString& address);

    const QString local_;
    const QString internet_;
    QLabel* code_;
    QLabel* address_;
    QPushButton* switch_;
};

}  // namespace tolvex::ui
