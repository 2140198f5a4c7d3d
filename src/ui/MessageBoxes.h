#pragma once

#include <QMessageBox>
#include <QString>
#include <exception>
#include <functional>

#include "app/CoreEvents.h"

namespace tolvex::ui {

// Every message box of the program has one "OK" button and does not block its caller: it
// opens window-modal and goes away by itself when answered, so a timer, a fetch or a core
// event never waits for a person. The returned box deletes itself when "OK" closes it.
QMessageBox* OpenBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

// A question with "Tak" and "Nie", "Nie" the default and the answer of Escape; it opens like
// OpenBox and runs onYes (as a user action) only when "Tak" is pressed.
QMessageBox* AskBox(QWidget* parent, const QString& title, const QString& text, std::function<void()> onYes);

// "Tolvex": the title of the windows' own messages.
inline QString ProgramBoxTitle() { return QStringLiteral("Tolvex"); }
// "Tolvex Mirrowind": the title of a failure that ends an action (a file that cannot be written).
inline QString ErrorBoxTitle() { return QStringLiteral("Tolvex Mirrowind"); }

// A message of the core: a failure with the error icon, a notice with the information icon.
QMessageBox* ShowCoreMessage(const app::CoreMessage& message);

// An error escaping a user action: an error box titled "Tolvex Mirrowind" with its text; the
// program goes on.
QMessageBox* ShowErrorBox(const std::exception& error);

// Runs a user action; an error escaping it is shown by ShowErrorBox.
template <typename Action>
void RunUserAction(Action&& action) {
    try {
        action();
    } catch (const std::exception& error) {
        ShowErrorBox(error);
    }
}

}  // namespace tolvex::ui
