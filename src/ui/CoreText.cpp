#include "ui/CoreText.h"

namespace tolvex::ui {

QString FromCoreText(const std::string& text) { return QString::fromStdString(text); }

std::string ToCoreText(const QString& text) { return text.toStdString(); }

}  // namespace tolvex::ui
