/*
 * Enables or disables the direct children of a container, recursing only into children whose class
 * is exactly QFrame and not into subclasses of it.
 */
#include "controls/enable_controls.h"

#include <QFrame>

void EnableControls(QWidget* container, bool enabled)
{
    for (QWidget* control : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        control->setEnabled(enabled);
        if (control->metaObject() == &QFrame::staticMetaObject)
            EnableControls(control, enabled);
    }
}
