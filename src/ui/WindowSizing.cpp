/*
 * Sizes a window to the largest of its size hint, minimum size hint and a given least size, then
 * raises the height for wrapped text.
 */
#include "ui/WindowSizing.h"

#include <algorithm>

#include <QLayout>
#include <QWidget>

namespace tolvex::ui {

QSize FittingSize(QWidget& window, QSize least) {
    QSize size = window.sizeHint().expandedTo(window.minimumSizeHint()).expandedTo(least);
    if (QLayout* layout = window.layout(); layout != nullptr && layout->hasHeightForWidth()) {
        // Activated first, so the height for the width reflects current contents.
        layout->activate();
        size.setHeight(std::max(size.height(), layout->totalHeightForWidth(size.width())));
    }
    return size;
}

void FitToContents(QWidget& window) {
    const QSize size = FittingSize(window);
    window.setMinimumSize(size);
    window.resize(size);
}

}  // namespace tolvex::ui
