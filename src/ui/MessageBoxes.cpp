/*
 * Builds the program's non-blocking message boxes: OpenBox and AskBox create a self-deleting
 * QMessageBox, show it with open() and return it at once. ShowCoreMessage and ShowErrorBox only
 * pick the icon and title, then go through OpenBox with no parent. AskBox's callback runs from the
 * finished signal, wrapped in RunUserAction.
 */
#include "ui/MessageBoxes.h"

#include <QAbstractButton>

#include "app/AppTexts.h"
#include "ui/CoreText.h"

namespace tolvex::ui {

QMessageBox* OpenBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    // The box deletes itself once closed, so callers must not use the returned pointer after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("messageBox"));
    box->open();
    return box;
}

QMessageBox* AskBox(QWidget* parent, const QString& title, const QString& text, std::function<void()> onYes) {
    auto* box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("questionBox"));
    // Our own captions: Qt's are English unless its Polish catalogue is loaded.
    box->button(QMessageBox::Yes)->setText(QStringLiteral("&Tak"));
    box->button(QMessageBox::No)->setText(QStringLiteral("&Nie"));
    box->setDefaultButton(QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    // Escape answers "Nie", so only a press on "Tak" runs onYes. The box is the connection's
    // context, so the connection goes away with it.
    QObject::connect(box, &QMessageBox::finished, box, [box, onYes = std::move(onYes)] {
        if (box->clickedButton() == box->button(QMessageBox::Yes)) {
            RunUserAction(onYes);
        }
    });
    box->open();
    return box;
}

QMessageBox* ShowCoreMessage(const app::CoreMessage& message) {
    // Only a Notice gets the information icon; every other kind is shown as a failure.
    return OpenBox(nullptr, message.Kind == app::MessageKind::Notice ? QMessageBox::Information : QMessageBox::Critical,
                   FromCoreText(message.Title), FromCoreText(message.Text));
}

QMessageBox* ShowErrorBox(const std::exception& error) {
    return OpenBox(nullptr, QMessageBox::Critical, FromCoreText(app::ApplicationTitle()), FromCoreText(error.what()));
}

}  // namespace tolvex::ui
