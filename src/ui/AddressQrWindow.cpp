/*
 * Shows an address as a QR code in a small fixed-size dialog, with the address as selectable text
 * below it. AddressQrImage encodes the text with libqrencode and paints it square by square inside
 * a white margin. Show redraws both the code and the text, and the extra button, visible only when
 * an internet address was given, switches between the local and internet addresses.
 */
#include "ui/AddressQrWindow.h"

#include <qrencode.h>

#include <QDialogButtonBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/AppTexts.h"
#include "ui/CoreText.h"

namespace tolvex::ui {
namespace {

// Blank modules on each side of the code; the QR standard asks for a quiet zone four modules wide
// so readers can find the code.
constexpr int kQuietModules = 4;

}  // namespace

QImage AddressQrImage(const QString& address, int moduleSize) {
    const QByteArray text = address.toUtf8();
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code) {
        // A failed encoding, such as text too long to fit, gives a null image.
        return {};
    }
    // Example: a 25-module code with moduleSize 6 gives (25 + 8) × 6 = 198 pixels a side.
    const int modules = code->width + 2 * kQuietModules;
    QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The low bit of each byte says whether the module is dark.
            if ((code->data[y * code->width + x] & 1) != 0) {
                painter.fillRect((x + kQuietModules) * moduleSize, (y + kQuietModules) * moduleSize, moduleSize,
                                 moduleSize, Qt::black);
            }
        }
    }
    return image;
}

AddressQrWindow::AddressQrWindow(const QString& address, const QString& internetAddress, QWidget* parent)
    : QDialog(parent), local_(address), internet_(internetAddress) {
    setObjectName(QStringLiteral("addressQrWindow"));
    setWindowTitle(QStringLiteral("Kod QR"));

    code_ = new QLabel(this);
    code_->setObjectName(QStringLiteral("qrCodeLabel"));
    code_->setAlignment(Qt::AlignCenter);

    address_ = new QLabel(this);
    address_->setObjectName(QStringLiteral("addressLabel"));
    address_->setAlignment(Qt::AlignCenter);
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Zamknij"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("closeButton"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    switch_ = buttons->addButton(QStringLiteral("Adres w &internecie"), QDialogButtonBox::ActionRole);
    switch_->setObjectName(QStringLiteral("switchAddressButton"));
    switch_->setVisible(!internet_.isEmpty());
    // The target follows the text shown now, so each click swaps to the other address.
    connect(switch_, &QPushButton::clicked, this, [this] { Show(address_->text() == local_ ? internet_ : local_); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(code_);
    layout->addWidget(address_);
    layout->addWidget(buttons);
    // A fixed size lets the dialog grow or shrink to fit the code when the address changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Show(local_);
}

void AddressQrWindow::Show(const QString& address) {
    code_->setAccessibleName(QStringLiteral("Kod QR adresu ") + address);
    const qreal ratio = devicePixelRatioF();
    // Module size follows the screen's pixel ratio, at least 1 pixel, and the pixmap carries that
    // ratio so it keeps its logical size: at ratio 2 each module is 12 device pixels shown as 6.
    QPixmap picture = QPixmap::fromImage(AddressQrImage(address, qMax(1, qRound(6 * ratio))));
    picture.setDevicePixelRatio(ratio);
    code_->setPixmap(picture);
    address_->setText(address);
    // The button always names the address not currently shown.
    switch_->setText(address == local_ ? QStringLiteral("Adres w &internecie") : QStringLiteral("Adres w sieci &lokalnej"));
}

}  // namespace tolvex::ui
