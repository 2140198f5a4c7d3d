#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace tolvex::ui {

// The one crossing between the core's texts and Qt's: the core keeps its texts, paths and
// logins as UTF-8 bytes.

QString FromCoreText(const std::string& text);
std::string ToCoreText(const QString& text);
// The same bytes for Qt's byte-oriented calls (header values, versions).
QByteArray CoreBytes(std::string_view text);

}  // namespace tolvex::ui
