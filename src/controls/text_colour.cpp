/*
 * Copies the label's palette and changes only WindowText, the role a label's text is drawn in.
 */
#include "controls/text_colour.h"

#include <QLabel>
#include <QPalette>

void SetTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}
