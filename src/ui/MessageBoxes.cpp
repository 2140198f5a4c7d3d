#include "ui/MessageBoxes.h"

#include "app/AppTexts.h"
#include "ui/CoreText.h"

namespace tolvex::ui {

QMessageBox* OpenBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("messageBox"));
    box->open();
    return box;
}

QMessageBox* ShowCoreMessage(const app::CoreMessage& message) {
    return OpenBox(nullptr,
                   message.Kind == app::MessageKind::Notice ? QMessageBox::Information : QMessageBox::Critical,
                   FromCoreText(message.Title), FromCoreText(message.Text));
}

QMessageBox* ShowErrorBox(const std::exception& error) {
    return OpenBox(nullptr, QMessageBox::Critical, FromCoreText(app::ApplicationTitle()), FromCoreText(error.what()));
}

}  // namespace tolvex::ui
