#pragma once

#include <QImage>
#include <QLabel>
#include <QString>
#include <QDialog>

namespace tolvex::ui {

// The address as a QR code, black on white whatever the theme (a phone's camera reads it
// best that way), with a quiet zone of four modules; a null image when it cannot be encoded.
QImage AddressQrImage(const QString& address, int moduleSize);

// "Kod QR": the server's address as a QR code and as text, for a phone on the same network.
class AddressQrWindow final : public QDialog {
    Q_OBJECT
public:
    explicit AddressQrWindow(const QString& address, QWidget* parent = nullptr);

    QLabel* CodeLabel() const { return code_; }
    QLabel* AddressLabel() const { return address_; }

private:
    QLabel* code_;
    QLabel* address_;
};

}  // namespace tolvex::ui
