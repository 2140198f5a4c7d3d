#pragma once

#include <QString>
#include <string>

namespace tolvex::ui {

// The one crossing between the core's texts and Qt's: the core keeps its texts, paths and
// logins as UTF-8 bytes.

QString FromCoreText(const std::string& text);
std::string ToCoreText(const QString& text);

}  // namespace tolvex::ui
