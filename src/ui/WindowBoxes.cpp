/*
 * Opens a window-modal box with one OK button and returns at once; the box deletes itself when
 * closed.
 */
#include "ui/WindowBoxes.h"

namespace tolvex::ui {

QMessageBox* OpenBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("messageBox"));
    box->open();
    return box;
}

}  // namespace tolvex::ui
