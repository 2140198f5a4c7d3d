/*
 * Opens URLs through QDesktopServices, and turns a core disk path into a local file URL by way of
 * its native form.
 */
#include "ui/DesktopLinks.h"

#include <QDesktopServices>

#include "platform/FileSystem.h"
#include "ui/CoreText.h"

namespace tolvex::ui {

UrlOpener DesktopUrlOpener() {
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

QUrl FolderUrl(const std::string& diskPath) {
    return QUrl::fromLocalFile(FromCoreText(platform::NativePath(diskPath)));
}

}  // namespace tolvex::ui
