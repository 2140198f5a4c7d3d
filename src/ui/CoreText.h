#pragma once

#include <QString>
#include <string>

namespace tolvex::ui {

// The one crossing between the core's texts and Qt's. The core keeps its texts as
// Windows-1250 bytes today; when it moves to UTF-8 only these two functions change.

QString FromCoreText(const std::string& text);

// A text the core cannot hold (a character outside its code page) comes back empty rather
// than altered: a wrong path or login is worse than none.
std::string ToCoreText(const QString& text);

}  // namespace tolvex::ui
