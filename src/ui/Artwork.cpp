#include "ui/Artwork.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The resource lives in a static library, where nothing would otherwise keep it: registering it
// by name here makes every user of the artwork pull it in.
static void RegisterArtwork() { Q_INIT_RESOURCE(artwork); }

namespace tolvex::ui {
namespace {

void EnsureRegistered() {
    static const bool registered = (RegisterArtwork(), true);
    (void)registered;
}

QPixmap Render(QSvgRenderer& renderer, QSize size, qreal devicePixelRatio) {
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace

QString ArtworkPath(const QString& name) {
    EnsureRegistered();
    return QStringLiteral(":/artwork/") + name;
}

QIcon ArtworkIcon(const QString& name) { return QIcon(ArtworkPath(name)); }

QPixmap ArtworkPixmap(const QString& name, QSize size, qreal devicePixelRatio) {
    QSvgRenderer renderer(ArtworkPath(name));
    return Render(renderer, size, devicePixelRatio);
}

QPixmap InkedArtworkPixmap(const QString& name, QSize size, qreal devicePixelRatio, const QColor& ink) {
    QFile file(ArtworkPath(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QSvgRenderer renderer(file.readAll().replace("currentColor", ink.name().toLatin1()));
    return Render(renderer, size, devicePixelRatio);
}

}  // namespace tolvex::ui
