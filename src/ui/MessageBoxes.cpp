#include "ui/MessageBoxes.h"

#include "app/AppTexts.h"
#include "ui/CoreText.h"
#include "ui/WindowBoxes.h"

namespace tolvex::ui {

QMessageBox* ShowCoreMessage(const app::CoreMessage& message) {
    return OpenBox(nullptr,
                   message.Kind == app::MessageKind::Notice ? QMessageBox::Information : QMessageBox::Critical,
                   FromCoreText(message.Title), FromCoreText(message.Text));
}

QMessageBox* ShowErrorBox(const std::exception& error) {
    return OpenBox(nullptr, QMessageBox::Critical, FromCoreText(app::ApplicationTitle()), FromCoreText(error.what()));
}

}  // namespace tolvex::ui
