/*
 * Makes a spin box over the whole int range and a buddy label, both children of parent. labelOut
 * must point somewhere writable.
 */
#include "ui/NumberField.h"

#include <limits>

#include <QLabel>
#include <QSpinBox>

namespace tolvex::ui {

QSpinBox* NumberField(const char* name, const QString& caption, QWidget* parent, QLabel** labelOut) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // Access-key markers are dropped, so "&Port" is read out as "Port".
    spin->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    auto* label = new QLabel(caption, parent);
    label->setBuddy(spin);
    *labelOut = label;
    return spin;
}

}  // namespace tolvex::ui
