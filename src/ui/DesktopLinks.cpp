#include "ui/DesktopLinks.h"

#include <QDesktopServices>

#include "platform/FileSystem.h"

namespace tolvex::ui {

UrlOpener DesktopUrlOpener() {
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

QUrl FolderUrl(const std::string& diskPath) {
    return QUrl::fromLocalFile(QString::fromStdString(platform::NativePath(diskPath)));
}

}  // namespace tolvex::ui
