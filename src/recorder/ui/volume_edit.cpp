/*
 * Builds a named volume spin box, 10 to 100 in steps of 10.
 */
#include "recorder/ui/volume_edit.h"

#include "controls/object_name.h"

#include <QSpinBox>

QSpinBox* VolumeEdit(const char* name, int value, QWidget* parent)
{
    QSpinBox* edit = Named(new QSpinBox(parent), name);
    edit->setRange(10, 100);
    edit->setSingleStep(10);
    // Set after the range, so a value outside it is clamped: 5 becomes 10.
    edit->setValue(value);
    return edit;
}
