/*
 * Converts texts between the core's UTF-8 std::string and Qt's QString, and wraps core bytes as a
 * QByteArray.
 */
#include "ui/CoreText.h"

namespace tolvex::ui {

QString FromCoreText(const std::string& text) { return QString::fromStdString(text); }

std::string ToCoreText(const QString& text) { return text.toStdString(); }

QByteArray CoreBytes(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace tolvex::ui
