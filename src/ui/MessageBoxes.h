#pragma once

#include <QMessageBox>
#include <QString>
#include <exception>

#include "app/CoreEvents.h"

namespace tolvex::ui {

// Boxes of the core and of failed user actions, opened without blocking the caller (see
// OpenBox); the returned box deletes itself when "OK" closes it.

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
