#pragma once

#include <QSize>

class QWidget;

namespace tolvex::ui {

// The size a window's layout needs in the desktop's font, wrapped texts included, and at
// least `least`. Qt's own first size of a window is a guess bounded by two thirds of the
// screen and leaves wrapped labels their height at another width, so they would be cut.
QSize FittingSize(QWidget& window, QSize least = QSize());

// Opens the window at FittingSize and lets it grow, never shrink, from there.
void FitToContents(QWidget& window);

}  // namespace tolvex::ui
