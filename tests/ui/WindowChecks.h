#pragma once

// What the UI tests check on a whole window: keys as the keyboard sends them, and whether
// every text fits and nothing overlaps in the layout as it is.
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace tolvex::testing {

// A key pressed and released on the widget; a key it does not take goes on to its window.
inline void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

inline std::string Describe(const QWidget* widget) {
    const QString name =
        widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        text = button->text();
    }
    return (name + (text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text.left(40)))).toStdString();
}

// A text or an input field of ours, not a part inside one of Qt's composite widgets.
inline bool HoldsText(const QWidget* widget) {
    if (qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()) != nullptr) {
        return false;
    }
    return qobject_cast<const QLabel*>(widget) != nullptr || qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// The room a widget needs: its size hint for a label or button (the whole text), the least
// size of a field (a line of text in height); a wrapping label's height for its width.
inline QSize NeededSize(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget); label != nullptr && label->wordWrap()) {
        return {label->minimumSizeHint().width(), label->heightForWidth(label->width())};
    }
    if (qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QAbstractSpinBox*>(widget) != nullptr) {
        return {widget->minimumSizeHint().width(), widget->sizeHint().height()};
    }
    return widget->sizeHint();
}

// Every fault of the shown window's layout: a text or field smaller than it needs or reaching
// out of its parent, and two visible siblings overlapping. Empty when it all fits.
inline std::vector<std::string> LayoutFaults(QWidget* window) {
    std::vector<std::string> faults;
    const auto shown = [window](const QWidget* widget) { return widget->isVisibleTo(window); };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!shown(widget) || widget->isWindow()) {
            continue;
        }
        if (HoldsText(widget)) {
            const QSize needed = NeededSize(widget);
            if (widget->width() < needed.width() || widget->height() < needed.height()) {
                faults.push_back(Describe(widget) + " is cut: " + std::to_string(widget->width()) + "x" +
                                 std::to_string(widget->height()) + " of " + std::to_string(needed.width()) + "x" +
                                 std::to_string(needed.height()));
            }
            if (!widget->parentWidget()->rect().contains(widget->geometry())) {
                faults.push_back(Describe(widget) + " reaches out of " + Describe(widget->parentWidget()));
            }
        }
        const QObjectList& siblings = widget->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(widget) + 1; i < siblings.size(); ++i) {
            auto* other = qobject_cast<QWidget*>(siblings[i]);
            if (other != nullptr && !other->isWindow() && shown(other) &&
                widget->geometry().intersects(other->geometry())) {
                faults.push_back(Describe(widget) + " overlaps " + Describe(other));
            }
        }
    }
    return faults;
}

}  // namespace tolvex::testing
