#include "ui/WindowLauncher.h"

#include <QWidget>

#include "app/AppCore.h"

namespace tolvex::ui {

WindowLauncher::WindowLauncher(app::AppCore& core, QObject* parent) : QObject(parent), core_(core) {}

WindowLauncher::~WindowLauncher() = default;

// The windows themselves arrive one module each; until then their items open nothing.
void WindowLauncher::OpenConnections() {}
void WindowLauncher::OpenSettings() {}
void WindowLauncher::OpenInformation() {}

}  // namespace tolvex::ui
