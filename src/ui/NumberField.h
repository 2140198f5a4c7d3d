#pragma once

#include <QString>

class QLabel;
class QSpinBox;
class QWidget;

namespace tolvex::ui {

// A spin field that holds whatever the settings hold: out-of-range values are refused when
// saving, with a message, not clipped in silence. Its label (caption with its access key) is
// made beside it and given back through labelOut.
QSpinBox* NumberField(const char* name, const QString& caption, QWidget* parent, QLabel** labelOut);

}  // namespace tolvex::ui
