#include "ui/CoreText.h"

#include "platform/CodePage.h"

namespace tolvex::ui {

QString FromCoreText(const std::string& text) { return QString::fromStdString(platform::Cp1250ToUtf8(text)); }

std::string ToCoreText(const QString& text) {
    return platform::Utf8ToCp1250(text.toStdString()).value_or(std::string());
}

}  // namespace tolvex::ui
