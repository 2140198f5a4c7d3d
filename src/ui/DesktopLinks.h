#pragma once

#include <QUrl>
#include <functional>
#include <string>

namespace tolvex::ui {

// Folders, web pages and mail addresses open through the desktop (xdg-open); a failure there
// shows nothing. Windows take an opener so that tests can see what would be opened.
using UrlOpener = std::function<void(const QUrl&)>;

UrlOpener DesktopUrlOpener();

// A folder given as a DiskPath, as the file browser opens it.
QUrl FolderUrl(const std::string& diskPath);

}  // namespace tolvex::ui
