#pragma once

#include <QMessageBox>
#include <QString>

namespace tolvex::ui {

// A box with one "OK" button that does not block the caller (it opens window-modal and goes
// away by itself when answered), so a timer, a fetch or a core event never waits for a person.
QMessageBox* OpenBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

// "Tolvex": the title of the windows' own messages.
inline QString ProgramBoxTitle() { return QStringLiteral("Tolvex"); }
// "Tolvex Mirrowind": the title of a failure that ends an action (a file that cannot be written).
inline QString ErrorBoxTitle() { return QStringLiteral("Tolvex Mirrowind"); }

}  // namespace tolvex::ui
