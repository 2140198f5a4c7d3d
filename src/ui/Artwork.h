#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace tolvex::ui {

// Our pictures, drawn as SVG and compiled in under ":/artwork/". Names are the paths below
// resources/ ("menu/start.svg"). An SVG icon renders crisply at every scale, so menus and the
// tray draw it at 1x, 2x or whatever the screen asks for.

QString ArtworkPath(const QString& name);
QIcon ArtworkIcon(const QString& name);
// The picture rendered at size (logical pixels) for the screen's device pixel ratio.
QPixmap ArtworkPixmap(const QString& name, QSize size, qreal devicePixelRatio = 1.0);
// The same with the picture's "currentColor" parts in ink: the palette's text colour, so they
// read on a light and on a dark window alike.
QPixmap InkedArtworkPixmap(const QString& name, QSize size, qreal devicePixelRatio, const QColor& ink);

}  // namespace tolvex::ui
